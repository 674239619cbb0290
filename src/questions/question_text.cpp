#include "questions/question_text.h"

#include "questions/question_text_markup.h"
#include "questions/tex_flow.h"
#include "questions/tex_view.h"
#include "questions/text_block.h"
#include "ui/plain_text.h"

#include <QVBoxLayout>

namespace tavimo::questions {
namespace {

QWidget *plainText(const QString &text, const QuestionTextStyle &style, QWidget *parent)
{
    auto *block = new TextBlock(text, style, parent);
    block->setObjectName(QStringLiteral("plainText"));
    return block;
}

// Strings that hold TeX, or may: plain text, one expression, or a flow of
// text segments and expressions.
QWidget *buildMathText(const QString &text, const QuestionTextStyle &style, QWidget *parent)
{
    if (text.isEmpty())
        return nullptr;
    const QString t = decodeHtmlEntities(text);
    if (!containsTex(t))
        return plainText(t, style, parent);

    const QList<TexSegment> segments = splitTexSegments(t);
    if (segments.size() == 1 && segments.first().isMath)
        return new TexView(stripOuterTexDelimiters(t), style, stripTexDelimiters(t), parent);

    // The text segments and formulas are pieces of one flow widget.
    return new TexFlow(segments, style, parent);
}

} // namespace

QuestionText::QuestionText(const QString &text, const QuestionTextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    setObjectName(QStringLiteral("questionText"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (text.isEmpty())
        return;

    QString t = decodeHtmlEntitiesFull(ui::cutToLength(text, kMaxShownLength));
    if (hasUnderlineMarkup(t)) {
        const QString stripped = stripHtmlTags(t);
        if (!containsTex(stripped)) {
            // The spans come from the unstripped text, so other tags stay
            // visible as typed.
            auto *rich = new TextBlock(buildUnderlineSpans(t), style, this);
            rich->setObjectName(QStringLiteral("richText"));
            layout->addWidget(rich);
            return;
        }
        t = stripped;
    }
    if (QWidget *content = buildMathText(t, style, this))
        layout->addWidget(content);
}

} // namespace tavimo::questions
