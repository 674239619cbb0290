#pragma once

#include "questions/question_text.h"
#include "questions/question_text_markup.h"
#include "questions/tex_view.h"

#include <QHash>
#include <QPixmap>
#include <QTextDocument>
#include <QWidget>

#include <optional>
#include <utility>

class QTextLayout;

namespace tavimo::questions {

class InlineFormulaLayout;

// The text segments and formulas of one mixed string, laid out together as
// one run of text: each drawn formula is an inline object of its line, sitting
// on the text's baseline, and the words around it wrap word by word as in any
// other line of text. One widget lays out and draws all of it: a string with
// thousands of formulas must not become thousands of nested widgets. Each
// formula shows its plain text until it is typeset; one the parser rejects
// shows the parser's message in its place.
class TexFlow : public QWidget {
    Q_OBJECT
public:
    TexFlow(const QList<TexSegment> &segments, const QuestionTextStyle &style, QWidget *parent = nullptr);
    ~TexFlow() override;

    int count() const { return int(m_pieces.size()); }
    bool isMath(int index) const;
    // The segment's text: the TeX of a formula, the text of a text segment.
    QString pieceText(int index) const;
    // How a formula is shown (a text segment answers PlainText).
    TexView::State state(int index) const;
    QString message(int index) const;
    // Formulas still waiting for the typesetter.
    int waitingCount() const;

    // The text as laid out at the widget's width, and where each piece starts
    // in it (a drawn formula is the one character there); an index past the
    // last piece answers the end of the text, one before the first its start.
    const QTextLayout &textLayout() const;
    int textPosition(int index) const;
    // Where a drawn formula is painted, and the height of its baseline.
    QRectF formulaRect(int index) const;
    qreal formulaBaseline(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // A parser's message can be selected with the mouse and copied.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class InlineFormulaLayout;
    struct Piece {
        bool isMath = false;
        QString text;
        TexView::State state = TexView::State::PlainText;
        QString message;
        QString note;      // under a formula shown as text
        QPixmap picture;
        qreal ascent = 0;  // of the picture, above the baseline
        int position = 0;  // where the piece starts in the document
    };

    void present(const QString &key);
    void applyFormula(int index, const TypesetFormula &formula);
    // Writes the pieces into the document as they are shown now.
    void rebuild() const;
    // Lays the text out in `width` (no wrapping when negative) and answers
    // the number of lines kept.
    int layOut(qreal width) const;
    const Piece *formulaAt(int documentPosition) const;
    // The text position under `point`, or -1 off the text.
    int positionAt(const QPointF &point) const;
    // The parser's message holding `position`, as a range of the text.
    std::optional<std::pair<int, int>> messageAt(int position) const;
    QString selectedText() const;
    QSizeF formulaSize(const Piece &piece) const;

    const QuestionTextStyle m_style;
    QFont m_font;
    qreal m_dpr = 1.0;
    QList<Piece> m_pieces;
    QHash<QString, QList<int>> m_waiting;
    QMetaObject::Connection m_arrivals;
    // The selection within one parser's message: its range and both ends.
    std::pair<int, int> m_selectable{-1, -1};
    int m_anchor = -1;
    int m_cursor = -1;

    // The shown text; rebuilt when a formula changes how it is shown.
    mutable QTextDocument m_document;
    mutable InlineFormulaLayout *m_inlineLayout = nullptr;
    mutable bool m_stale = true;
    mutable int m_textLength = 0;
    mutable QHash<int, int> m_formulaAt; // document position -> piece
    mutable QList<std::pair<int, int>> m_messages; // the parser's messages shown
    mutable qreal m_laidOutWidth = -2;
    mutable int m_lineCount = 0;
    mutable QSize m_naturalSize;
    mutable QHash<int, int> m_heights;
};

} // namespace tavimo::questions
