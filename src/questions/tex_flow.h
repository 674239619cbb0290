#pragma once

#include "questions/question_text.h"
#include "questions/question_text_markup.h"
#include "questions/tex_view.h"

#include <QHash>
#include <QWidget>

namespace tavimo::questions {

class FlowPiece;

// The text segments and formulas of one mixed string, placed left to right
// and wrapped into runs (4 pixels apart within a run and between runs, the
// pieces of a run centred vertically), all laid out and drawn by this one
// widget: a string with thousands of formulas must not become thousands of
// nested widgets. Each formula shows its plain text until it is typeset; one
// the parser rejects shows the parser's message in its place.
class TexFlow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 4;

    TexFlow(const QList<TexSegment> &segments, const QuestionTextStyle &style, QWidget *parent = nullptr);

    int count() const { return int(m_pieces.size()); }
    bool isMath(int index) const;
    // The segment's text: the TeX of a formula, the text of a text segment.
    QString pieceText(int index) const;
    // How a formula is shown (a text segment answers PlainText).
    TexView::State state(int index) const;
    QString message(int index) const;
    QRect pieceGeometry(int index) const;
    // Formulas still waiting for the typesetter.
    int waitingCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void present(const QString &key);

    const QuestionTextStyle m_style;
    qreal m_dpr = 1.0;
    QList<FlowPiece *> m_pieces; // owned by the layout
    QHash<QString, QList<FlowPiece *>> m_waiting;
    QMetaObject::Connection m_arrivals;
};

} // namespace tavimo::questions
