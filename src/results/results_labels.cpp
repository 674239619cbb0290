/*
 * Turns stored category and class codes into display labels through fixed tables, and judges by
 * length and wording whether an instruction belongs to a passage.
 */
#include "results/results_labels.h"

#include <QHash>

namespace tavimo::results::labels {

namespace {
const QHash<QString, QString> &categoryNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("junior_certificate"), QStringLiteral("Junior Certificate")},
        {QStringLiteral("senior_certificate"), QStringLiteral("Senior Certificate")},
        {QStringLiteral("jamb"), QStringLiteral("JAMB (UTME)")},
        {QStringLiteral("waec"), QStringLiteral("WAEC (WASSCE)")},
        {QStringLiteral("neco"), QStringLiteral("NECO (SSCE)")},
    };
    return names;
}
} // namespace

QString examCategoryLabel(const QString &value)
{
    // The second argument is the fallback, so an unlisted code is shown as it stands.
    return categoryNames().value(value, value);
}

QString classLevelLabel(const QString &value)
{
    static const QHash<QString, QString> levels{
        {QStringLiteral("jss1"), QStringLiteral("JSS 1")}, {QStringLiteral("jss2"), QStringLiteral("JSS 2")},
        {QStringLiteral("jss3"), QStringLiteral("JSS 3")}, {QStringLiteral("ss1"), QStringLiteral("SS 1")},
        {QStringLiteral("ss2"), QStringLiteral("SS 2")},   {QStringLiteral("ss3"), QStringLiteral("SS 3")},
    };
    const auto level = levels.constFind(value);
    // Class levels are tried first, then the exam categories: "ss1" gives "SS 1", "jamb" gives
    // "JAMB (UTME)", and an unlisted "abc" stays "abc".
    return level != levels.constEnd() ? *level : categoryNames().value(value, value);
}

bool isPassageInstruction(const QString &instruction)
{
    // More than 100 characters is enough by itself. A shorter text needs one of the words, and
    // contains() minds the case, hence both spellings of "passage".
    return instruction.size() > 100 || instruction.contains(QStringLiteral("passage"))
        || instruction.contains(QStringLiteral("Passage")) || instruction.contains(QStringLiteral("read carefully"));
}

} // namespace tavimo::results::labels
