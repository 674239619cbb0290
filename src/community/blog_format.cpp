/*
 * Turns blog data into what the screens show: dates, ages, plain text, labels, colours and icon
 * names. The colour and icon functions share one table lookup and each falls back to its own
 * default when the category is not listed. Excerpts pass through the HTML stripping first, and
 * ages of a week or more are handed to the plain date format.
 */
#include "community/blog_format.h"

#include "platform/clock.h"
#include "ui/app_theme.h"

#include <QLocale>
#include <QRegularExpression>

namespace tavimo::community {
namespace {

// Two colours per row, because the blog list and the dashboard's news differ for some categories.
// bannerIcon may be null, so it must be tested before use.
struct CategoryColour {
    const char *key;
    QColor blogList;
    QColor latest;
    const char *icon;
    const char *bannerIcon;
};

// First match wins; the keys are compared with the lower-cased category.
const CategoryColour kCategoryColours[] = {
    {"jamb", ui::colors::kDeepPurple, ui::colors::kDeepPurple, "outlined/school", "outlined/school"},
    {"waec", QColor(0xF5, 0x7C, 0x00), ui::colors::kOrange, "outlined/assignment", "outlined/assignment"},
    {"neco", QColor(0x38, 0x8E, 0x3C), ui::colors::kGreen, "outlined/menu_book", "outlined/menu_book"},
    {"post-utme", QColor(0x19, 0x76, 0xD2), ui::colors::kBlue, "outlined/account_balance", "outlined/account_balance"},
    {"announcement", ui::colors::kPurple500, ui::colors::kPurple500, "outlined/campaign", nullptr},
    {"event", ui::colors::kTeal, ui::colors::kTeal, "outlined/event", nullptr},
    {"exam update", QColor(0xD3, 0x2F, 0x2F), ui::colors::kRed, "outlined/update", nullptr},
};
const char *const kOtherIcon = "outlined/article";
const QColor &kBlogListOther = ui::colors::kDeepPurple;
const QColor &kLatestOther = ui::colors::kPurple500;

const CategoryColour *findCategory(const QString &category)
{
    // The whole text must match: "WAEC" finds the key "waec", while "waec news" finds nothing and
    // gets the defaults.
    const QString key = category.toLower();
    for (const CategoryColour &entry : kCategoryColours) {
        if (key == QLatin1String(entry.key))
            return &entry;
    }
    return nullptr;
}

} // namespace

QString formatBlogDate(const QDateTime &time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time, QStringLiteral("MMM d, yyyy"));
}

QString stripHtml(const QString &html)
{
    if (html.isEmpty())
        return QString();
    // Static, so the pattern is compiled once. A tag may run over line ends, and a "<" with no ">"
    // after it stays as text.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.remove(tag);
    // "&amp;" goes before "&lt;" and "&gt;", so a doubly encoded sign ends
    // as the plain sign; entities are decoded after the tags are gone, so an
    // encoded tag stays visible as text.
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    // For example "&amp;lt;" became "&lt;" one line up and becomes "<" here.
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    return text.trimmed();
}

QColor blogCategoryColor(const QString &category)
{
    const CategoryColour *entry = findCategory(category);
    return entry ? entry->blogList : kBlogListOther;
}

QColor latestPostCategoryColor(const QString &category)
{
    const CategoryColour *entry = findCategory(category);
    return entry ? entry->latest : kLatestOther;
}

QString blogCategoryIcon(const QString &category)
{
    const CategoryColour *entry = findCategory(category);
    return QString::fromLatin1(entry ? entry->icon : kOtherIcon);
}

QString blogBannerIcon(const QString &category)
{
    const CategoryColour *entry = findCategory(category);
    // A listed category such as "event" has no banner icon and gets the same general icon as an
    // unlisted one.
    return QString::fromLatin1(entry && entry->bannerIcon ? entry->bannerIcon : kOtherIcon);
}

QString formatRelativeTime(const QDateTime &time)
{
    // Whole units, truncated toward zero: a date ahead of the clock gives
    // negative counts.
    const qint64 ms = time.msecsTo(tavimo::clock().now());
    const qint64 days = ms / (24 * 3600 * 1000LL);
    const qint64 hours = ms / (3600 * 1000LL);
    const qint64 minutes = ms / (60 * 1000LL);
    if (days != 0) {
        // Elapsed time counts, not the calendar: 24 hours up to just under 48 give 1 day.
        if (days == 1)
            return QStringLiteral("Yesterday");
        if (days < 7)
            return QString::number(days) + QStringLiteral(" days ago");
        return formatBlogDate(time);
    }
    // Each count is of the whole span: 90 minutes give hours 1 and minutes 90, so minutes are
    // shown only while hours is 0.
    if (hours == 0)
        return minutes != 0 ? QString::number(minutes) + QStringLiteral(" min ago") : QStringLiteral("Just now");
    return QString::number(hours) + (hours == 1 ? QStringLiteral(" hour") : QStringLiteral(" hours")) + QStringLiteral(" ago");
}

QString categoryLabel(const QString &category)
{
    return QString(category).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString excerptPreview(const std::optional<QString> &excerpt, int maxLength)
{
    const QString plain = stripHtml(excerpt.value_or(QString()));
    // Tags go before the cut, so none is cut in half. The dots come on top: a limit of 10 can give
    // 13 characters.
    return plain.size() > maxLength ? plain.left(maxLength) + QStringLiteral("...") : plain;
}

} // namespace tavimo::community
