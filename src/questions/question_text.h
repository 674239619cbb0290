#pragma once

#include "questions/question_text_markup.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace tavimo::questions {

// What a plain text does when it needs more lines than it may show.
enum class TextOverflow {
    Visible,  // the allowed lines are shown as they are
    Ellipsis, // the last allowed line ends in "…"
};

// The look shared by the plain text and the typeset math of one string.
struct QuestionTextStyle {
    qreal fontSize = 16;                  // logical pixels
    QColor color = Qt::black;
    QFont::Weight fontWeight = QFont::Normal;
    std::optional<int> maxLines;          // no limit when absent
    TextOverflow overflow = TextOverflow::Visible;
};

// Shows one stored question, option, passage or explanation string: HTML
// entities decoded, "<u>" stretches underlined and TeX between delimiters
// typeset. It keeps nothing between builds: to show another string, build
// another view.
class QuestionText : public QWidget {
    Q_OBJECT
public:
    // Characters of the stored string shown at most; a longer one ends in "…".
    static constexpr qsizetype kMaxShownLength = questions::kMaxShownLength;

    explicit QuestionText(const QString &text, const QuestionTextStyle &style = {},
                          QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QuestionTextStyle &style() const { return m_style; }

private:
    const QString m_text;
    const QuestionTextStyle m_style;
};

} // namespace tavimo::questions
