#pragma once

#include "questions/question_text.h"
#include "questions/question_text_markup.h"

#include <QHash>
#include <QTextLayout>
#include <QWidget>

#include <optional>

class QPainter;

namespace tavimo::questions {

// Breaks an open `layout` into lines of `width` (unbounded when negative),
// stacked from the top, at most `maxLines` of them; answers how many it made.
int addStackedLines(QTextLayout &layout, qreal width, std::optional<int> maxLines);

// The layout of a wrapping, left-aligned run of text in one style, with
// underlined stretches, a line limit and an overflow mode, without a widget
// of its own: TextBlock shows one, and a flow of text and formulas draws many
// inside one widget.
class WrappedText {
public:
    WrappedText(const QList<UnderlineSpan> &spans, const QuestionTextStyle &style, const QFont &baseFont);

    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    QColor color() const { return m_color; }

    // The width of the text on one line, and its height there.
    QSize naturalSize() const;
    QSize minimumSize() const;
    int heightForWidth(int width) const;
    void paint(QPainter &painter, const QPoint &topLeft, int width) const;

private:
    // Lays the text out in `width` (no wrapping when negative) and answers
    // the number of lines kept.
    int layOut(qreal width) const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    std::optional<int> m_maxLines;
    TextOverflow m_overflow;
    // Layout is the costly part of a text and windows ask for the same sizes
    // again and again, so the answers are kept.
    mutable QTextLayout m_layout;
    mutable qreal m_laidOutWidth = -2;
    mutable int m_lineCount = 0;
    mutable QSize m_naturalSize;
    mutable QHash<int, int> m_heights;
};

// A wrapping, left-aligned run of text in one style, with underlined
// stretches, a line limit and an overflow mode. The question text view builds
// its plain and underlined texts from it.
class TextBlock : public QWidget {
    Q_OBJECT
public:
    TextBlock(const QList<UnderlineSpan> &spans, const QuestionTextStyle &style,
              QWidget *parent = nullptr);
    TextBlock(const QString &text, const QuestionTextStyle &style, QWidget *parent = nullptr);

    // The shown text without markup, and which parts of it are underlined.
    QString text() const { return m_wrapped.text(); }
    QList<UnderlineSpan> spans() const { return m_spans; }
    QFont textFont() const { return m_wrapped.font(); }
    QColor textColor() const { return m_wrapped.color(); }

    QSize sizeHint() const override { return m_wrapped.naturalSize(); }
    QSize minimumSizeHint() const override { return m_wrapped.minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_wrapped.heightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<UnderlineSpan> m_spans;
    WrappedText m_wrapped;
};

} // namespace tavimo::questions
