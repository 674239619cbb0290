/*
 * Sorts stored class-level codes by exact, case-sensitive comparison, so a code in another
 * spelling is treated as unknown.
 */
#include "questions/class_levels.h"

namespace tavimo::questions {

QString examCategoryForClassLevel(const QString &classLevel)
{
    if (classLevel == u"jss1" || classLevel == u"jss2" || classLevel == u"jss3" || classLevel == u"junior_certificate")
        return QStringLiteral("junior_certificate");
    if (classLevel == u"ss1" || classLevel == u"ss2" || classLevel == u"ss3" || classLevel == u"senior_certificate")
        return QStringLiteral("senior_certificate");
    if (isExternalExamLevel(classLevel))
        return classLevel;
    // Any unknown code, an empty one included, falls back to the junior category, so the result is
    // never empty.
    return QStringLiteral("junior_certificate");
}

QStringList classLevelsForSelection(const QString &classLevel)
{
    if (classLevel == u"junior_certificate")
        return {QStringLiteral("jss1"), QStringLiteral("jss2"), QStringLiteral("jss3")};
    if (classLevel == u"senior_certificate")
        return {QStringLiteral("ss1"), QStringLiteral("ss2"), QStringLiteral("ss3")};
    // A single class or an external exam is searched under its own code: "ss2" gives just {"ss2"},
    // and an unknown code passes through likewise.
    return {classLevel};
}

bool isExternalExamLevel(const QString &classLevel)
{
    return classLevel == u"jamb" || classLevel == u"waec" || classLevel == u"neco";
}

} // namespace tavimo::questions
