/*
 * Shows one piece of text as a word-wrapped label in the size, weight and colour of the given
 * style, all set once in the constructor.
 */
#include "practice/question_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavimo::practice {

QuestionText::QuestionText(const QString &text, const QuestionTextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Empty text leaves the layout without a label.
    if (text.isEmpty())
        return;
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("plainText"));
    // Fixed to plain text, as QLabel would otherwise render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(qRound(style.fontSize));
    font.setWeight(style.fontWeight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    layout->addWidget(label);
}

} // namespace tavimo::practice
