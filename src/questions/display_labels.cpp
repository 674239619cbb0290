/*
 * Turns stored codes into names for display and instructions into paragraphs. The label functions
 * share two lookup tables, one for examinations and one for school classes, and fall back to the
 * code itself when neither knows it. The instruction functions treat an absent instruction as an
 * empty one.
 */
#include "questions/display_labels.h"

#include "questions/question_text_markup.h"

#include <QHash>
#include <QRegularExpression>

namespace tavimo::questions {
namespace {

QString examName(const QString &value)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("junior_certificate"), QStringLiteral("Junior Certificate")},
        {QStringLiteral("senior_certificate"), QStringLiteral("Senior Certificate")},
        {QStringLiteral("jamb"), QStringLiteral("JAMB (UTME)")},
        {QStringLiteral("waec"), QStringLiteral("WAEC (WASSCE)")},
        {QStringLiteral("neco"), QStringLiteral("NECO (SSCE)")},
    };
    // An unknown code gives an empty string, which the callers take as "not found".
    return names.value(value);
}

QString schoolClassName(const QString &value)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("jss1"), QStringLiteral("JSS 1")}, {QStringLiteral("jss2"), QStringLiteral("JSS 2")},
        {QStringLiteral("jss3"), QStringLiteral("JSS 3")}, {QStringLiteral("ss1"), QStringLiteral("SS 1")},
        {QStringLiteral("ss2"), QStringLiteral("SS 2")},   {QStringLiteral("ss3"), QStringLiteral("SS 3")},
    };
    return names.value(value);
}

} // namespace

QString examCategoryLabel(const QString &value)
{
    const QString name = examName(value);
    return name.isEmpty() ? value : name;
}

QString classLevelLabel(const QString &value)
{
    QString name = examName(value);
    if (name.isEmpty())
        name = schoolClassName(value);
    return name.isEmpty() ? value : name;
}

QString shortClassLevelLabel(const std::optional<QString> &value)
{
    if (!value)
        return {};
    const QString v = *value;
    if (const QString name = schoolClassName(v); !name.isEmpty())
        return name;
    // Upper-casing the code avoids the longer name in examName: "waec" becomes "WAEC", not "WAEC
    // (WASSCE)".
    if (v == u"jamb" || v == u"waec" || v == u"neco")
        return v.toUpper();
    if (v == u"junior_certificate" || v == u"senior_certificate")
        return examName(v);
    // An unknown code is only made readable, "mock_exam" becoming "mock exam"; the copy is needed
    // because replace changes its string in place.
    return QString(v).replace(QLatin1Char('_'), QLatin1Char(' '));
}

bool isPassageInstruction(const std::optional<QString> &instruction)
{
    const QString text = instruction.value_or(QString());
    // Length alone decides from 101 characters on; a shorter text needs one of the phrases.
    return text.size() > 100 || text.contains(QStringLiteral("passage")) || text.contains(QStringLiteral("Passage"))
        || text.contains(QStringLiteral("read carefully"));
}

QStringList cleanInstructionHtml(const std::optional<QString> &instruction)
{
    QString text = instruction.value_or(QString());
    if (text.isEmpty())
        return {};
    // Without one of these exact tags the text counts as plain, so an instruction such as "x < 3
    // and y > 1" keeps its signs.
    if (text.contains(QStringLiteral("<p>")) || text.contains(QStringLiteral("<br>"))) {
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        // Tags go before the entities are decoded; otherwise an escaped "&lt;b&gt;" would turn
        // into a tag and be removed.
        text.remove(tag);
        // "&amp;" first, so that "&amp;lt;" ends up as "<".
        text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    }
    return passageParagraphs(text);
}

} // namespace tavimo::questions
