/*
 * Turns stored codes into display names and prepares instruction text for showing. Each label
 * function passes its own table to lookUp. The two instruction functions work independently and
 * take a missing instruction as empty text; isPassageInstruction judges the raw text, so tags
 * count towards its length.
 */
#include "practice/display_labels.h"

#include <QRegularExpression>

namespace tavimo::practice {
namespace {

// Codes must match exactly, case included. They are compared as Latin-1 but labels are decoded as
// UTF-8, so only labels may hold other characters.
QString lookUp(const QString &value, std::initializer_list<std::pair<const char *, const char *>> table)
{
    for (const auto &[code, label] : table) {
        if (value == QLatin1String(code))
            return QString::fromUtf8(label);
    }
    return value;
}

} // namespace

QString examCategoryLabel(const QString &value)
{
    return lookUp(value, {{"junior_certificate", "Junior Certificate"},
                          {"senior_certificate", "Senior Certificate"},
                          {"jamb", "JAMB (UTME)"},
                          {"waec", "WAEC (WASSCE)"},
                          {"neco", "NECO (SSCE)"}});
}

QString classLevelLabel(const QString &value)
{
    return lookUp(value, {{"junior_certificate", "Junior Certificate"},
                          {"senior_certificate", "Senior Certificate"},
                          {"jamb", "JAMB (UTME)"},
                          {"waec", "WAEC (WASSCE)"},
                          {"neco", "NECO (SSCE)"},
                          {"jss1", "JSS 1"},
                          {"jss2", "JSS 2"},
                          {"jss3", "JSS 3"},
                          {"ss1", "SS 1"},
                          {"ss2", "SS 2"},
                          {"ss3", "SS 3"}});
}

bool isPassageInstruction(const std::optional<QString> &instruction)
{
    const QString text = instruction.value_or(QString());
    // The search respects case, hence both spellings. Without these words, 100 characters still
    // count as a direction and 101 as a passage.
    return text.size() > 100 || text.contains(QLatin1String("passage")) || text.contains(QLatin1String("Passage")) ||
           text.contains(QLatin1String("read carefully"));
}

QStringList cleanInstructionHtml(const std::optional<QString> &instruction)
{
    QString text = instruction.value_or(QString());
    if (text.isEmpty())
        return {};
    if (text.contains(QLatin1String("<p>")) || text.contains(QLatin1String("<br>"))) {
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        // Tags go before the entities are decoded; the other way round, an escaped "&lt;b&gt;"
        // would become a tag and vanish instead of showing as "<b>".
        text.remove(tag);
        text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    }
    QStringList paragraphs;
    for (const QString &chunk : text.split(QStringLiteral("\n\n"))) {
        const QString trimmed = chunk.trimmed();
        // Four line breaks in a row leave an empty chunk between two paragraphs, which is dropped
        // here; text made only of tags gives an empty list.
        if (!trimmed.isEmpty())
            paragraphs.append(trimmed);
    }
    return paragraphs;
}

} // namespace tavimo::practice
