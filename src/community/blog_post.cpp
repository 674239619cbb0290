/*
 * Turns the backend's JSON for blog articles into values and writes a single article back to JSON.
 * A page is read by taking its paging numbers and then passing each array item to the article
 * reader, which in turn uses the tag reader and the date parser. Errors travel upwards as Failure
 * values, and the first one ends the reading, so a caller never gets a half-filled article or
 * page. An unreadable date is the exception: it is replaced by the current time. Apart from that
 * clock and one constant pattern, the functions share no state.
 */
#include "community/blog_post.h"

#include "account/json_fields.h"
#include "platform/clock.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

namespace tavimo::community {
namespace {


Failure inPost(const QString &error)
{
    return Failure{QString::fromUtf8("invalid post: ") + error};
}

// Keeps "no text" apart from "empty text": an unset optional becomes JSON null, an empty string
// stays a string.
QJsonValue optionalTextJson(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Only an array counts as tags; anything else means the post has none. Inside
// the array, though, every item must be a text.
Result<QStringList> readTags(const QJsonObject &json)
{
    const QJsonValue value = json.value(QStringLiteral("tags"));
    if (!value.isArray())
        return QStringList();
    QStringList tags;
    const QJsonArray items = value.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The first item that is not a string ends the reading; the index in the message counts
        // from 0.
        if (!items.at(i).isString())
            return Failure{QString::fromUtf8("tag %1 is %2, expected a string")
                               .arg(i)
                               .arg(account::jsonTypeName(items.at(i)))};
        tags << items.at(i).toString();
    }
    return tags;
}

} // namespace

QDateTime parsePublishedAt(const QString &text)
{
    // The groups are 1 to 3 for the date, 4 to 6 for the time, 7 for the fraction and 8 for the
    // zone. The zone sits inside the optional time part, so a date alone cannot carry one. The
    // code below relies on this numbering.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?( ?[zZ]| ?[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Padding and cutting gives exactly three digits of milliseconds: "5" becomes "5000" and then
    // 500, while "123456" is cut to 123, not rounded.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    // Groups that did not take part in the match are empty and convert to 0, so a date alone means
    // midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    // The pattern checks only digit counts; a month 13 or an hour 25 is turned away here.
    if (!date.isValid() || !time.isValid())
        return {};
    const QString zone = m.captured(8).trimmed();
    if (zone.isEmpty())
        return QDateTime(date, time);
    // A zone designator means an instant: it is kept in UTC, not in local time.
    int offsetSeconds = 0;
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        // Without the colon, "+05:30" and "+0530" read alike: 5 * 3600 + 30 * 60 = 19800 seconds.
        // For "+05" the minutes part is empty and counts as 0.
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        offsetSeconds = digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60;
        if (digits.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
    }
    // The offset is subtracted because local time runs ahead of UTC by that amount: 12:00+05:30
    // becomes 06:30 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString publishedAtText(const QDateTime &time)
{
    const QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The "Z" makes parsePublishedAt read the text as UTC again; without it the text would come
    // back as local time.
    return time.timeSpec() == Qt::UTC ? text + QLatin1Char('Z') : text;
}

Result<BlogPost> BlogPost::fromJson(const QJsonObject &json)
{
    const QJsonValue idValue = json.value(QStringLiteral("id"));
    // Checked before the conversion, since toInteger() would quietly give 0 for a value that is
    // not an integer.
    if (!account::isJsonInteger(idValue))
        return inPost(QString::fromUtf8("field \"id\" is %1, expected an integer").arg(account::jsonTypeName(idValue)));

    BlogPost post;
    post.id = idValue.toInteger();

    struct TextField {
        const char *key;
        std::optional<QString> *target;
    };
    // These four go through locals because their members are not optional: three fall back to an
    // empty string and the date still has to be parsed.
    std::optional<QString> title, slug, category, publishedAt;
    const TextField texts[] = {
        {"title", &title},
        {"slug", &slug},
        {"excerpt", &post.excerpt},
        {"content", &post.content},
        {"featured_image_url", &post.featuredImageUrl},
        {"category", &category},
        {"author_name", &post.authorName},
        {"published_at", &publishedAt},
    };
    for (const TextField &field : texts) {
        auto value = account::optionalText(json, QString::fromUtf8(field.key));
        if (!value)
            return inPost(value.error());
        *field.target = *value;
    }
    post.title = title.value_or(QString());
    post.slug = slug.value_or(QString());
    post.category = category.value_or(QString());

    struct IntegerField {
        const char *key;
        qint64 *target;
        qint64 fallback;
    };
    // The last column is used when the field has no value, so a post without a reading time counts
    // as 1 minute.
    const IntegerField integers[] = {
        {"views", &post.views, 0},
        {"likes", &post.likes, 0},
        {"reading_time", &post.readingTime, 1},
    };
    for (const IntegerField &field : integers) {
        auto value = account::optionalInteger(json, QString::fromUtf8(field.key));
        if (!value)
            return inPost(value.error());
        *field.target = value->value_or(field.fallback);
    }

    // A post without a readable date is treated as just published rather than
    // dropped, so one sloppy record cannot empty the news.
    const QDateTime parsed = parsePublishedAt(publishedAt.value_or(QString()));
    // The substitute is stored like a real date, so toJson writes it out as well.
    post.publishedAt = parsed.isValid() ? parsed : tavimo::clock().now();

    auto tags = readTags(json);
    if (!tags)
        return inPost(tags.error());
    post.tags = *tags;
    return post;
}

QJsonObject BlogPost::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("excerpt"), optionalTextJson(excerpt)},
        {QStringLiteral("content"), optionalTextJson(content)},
        {QStringLiteral("featured_image_url"), optionalTextJson(featuredImageUrl)},
        {QStringLiteral("category"), category},
        {QStringLiteral("author_name"), optionalTextJson(authorName)},
        {QStringLiteral("views"), views},
        {QStringLiteral("likes"), likes},
        {QStringLiteral("reading_time"), readingTime},
        {QStringLiteral("published_at"), publishedAtText(publishedAt)},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
    };
}

Result<BlogPostPage> BlogPostPage::fromJson(const QJsonObject &json)
{
    BlogPostPage page;
    auto data = account::optionalArray(json, QStringLiteral("data"));
    if (!data)
        return Failure{data.error()};
    struct IntegerField {
        const char *key;
        qint64 *target;
    };
    // A wrong type in either of these still fails the page, although the numbers themselves are
    // dropped.
    qint64 total = 0, perPage = 0; // checked, not kept
    const IntegerField integers[] = {
        {"current_page", &page.currentPage},
        {"last_page", &page.lastPage},
        {"total", &total},
        {"per_page", &perPage},
    };
    for (const IntegerField &field : integers) {
        auto value = account::optionalInteger(json, QString::fromUtf8(field.key));
        if (!value)
            return Failure{value.error()};
        // The outer value is the Result, the inner one the optional. With no number given the
        // target keeps its default, which is 1 for both page fields.
        if (*value)
            *field.target = **value;
    }
    // Without an array the page is valid but has no posts.
    const QJsonArray items = data->value_or(QJsonArray());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject())
            return Failure{QString::fromUtf8("post %1 is %2, expected an object")
                               .arg(i)
                               .arg(account::jsonTypeName(items.at(i)))};
        auto post = BlogPost::fromJson(items.at(i).toObject());
        if (!post)
            return Failure{post.error()};
        page.posts << *post;
    }
    return page;
}

} // namespace tavimo::community
