/*
 * Fetches pages of posts and the category list over HTTP as coroutines. fetchPosts encodes its
 * filters through postsQuery, waits for the answer, then has readPostsResponse check and decode it
 * on a worker thread before adding its own error prefix. fetchCategories follows the same request
 * steps but decodes in the coroutine itself and reduces each failure to an empty list.
 */
#include "community/blog_service.h"

#include "account/connectivity.h"
#include "account/http_client.h"
#include "account/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tavimo::community {
namespace {


// Blanks are left alone by the percent-encoding and replaced afterwards; replacing them first
// would get the new "+" escaped as well. "a+b c" becomes "a%2Bb+c".
QString formComponent(const QString &value)
{
    // Form encoding: a blank becomes "+", and a literal "+" must then be escaped.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(" "))).replace(QLatin1Char(' '), QLatin1Char('+'));
}

account::HttpHeaders blogHeaders()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

// Turns any JSON item into text, so an odd entry does not spoil the list. Integers are tested
// before doubles because a whole number also counts as a double in Qt's JSON; arrays and objects
// become compact JSON.
QString itemText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (account::isJsonInteger(value))
        return QString::number(value.toInteger());
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNull())
        return QStringLiteral("null");
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Runs on a worker thread and works from its argument alone. The checks go from transport to
// status to body, and the first failure wins: status 404 ends up as "Error fetching posts: Failed
// to load posts: 404" once fetchPosts adds its prefix.
Result<BlogPostPage> readPostsResponse(const account::HttpResponse &response)
{
    if (!response.answered())
        return Failure{response.error};
    if (response.status != 200)
        return Failure{QString::fromUtf8("Failed to load posts: ") + QString::number(response.status)};
    auto json = account::decodeJsonObject(response.body);
    if (!json)
        return Failure{json.error()};
    return BlogPostPage::fromJson(*json);
}

} // namespace

// Missing and empty filters are both left out: page 2 with search "a b" and an empty category
// gives "page=2&search=a+b".
QString BlogService::postsQuery(int page, const std::optional<QString> &search, const std::optional<QString> &category)
{
    QString query = QStringLiteral("page=") + QString::number(page);
    if (search && !search->isEmpty())
        query += QStringLiteral("&search=") + formComponent(*search);
    if (category && !category->isEmpty())
        query += QStringLiteral("&category=") + formComponent(*category);
    return query;
}

QCoro::Task<Result<BlogPostPage>> BlogService::fetchPosts(int page, std::optional<QString> search,
                                                          std::optional<QString> category) const
{
    account::HttpRequest request;
    request.method = "GET";
    QUrl url = account::endpointUrl(baseUrl, QString::fromUtf8("/v1/blog/posts"));
    url.setQuery(postsQuery(page, search, category), QUrl::StrictMode);
    request.url = url;
    request.headers = blogHeaders();
    request.timeout = kPostsTimeout;
    const account::HttpResponse response = co_await account::sendHttp(request);
    // A page of many posts takes tens of milliseconds to decode: off the
    // window's thread, so that the list never stops answering meanwhile.
    auto result = co_await QtConcurrent::run(readPostsResponse, response);
    if (!result)
        co_return Failure{QString::fromUtf8("Error fetching posts: ") + result.error()};
    co_return result;
}

QCoro::Task<QStringList> BlogService::fetchCategories() const
{
    account::HttpRequest request;
    request.method = "GET";
    request.url = account::endpointUrl(baseUrl, QString::fromUtf8("/v1/blog/categories"));
    request.headers = blogHeaders();
    request.timeout = kCategoriesTimeout;
    const account::HttpResponse response = co_await account::sendHttp(request);
    // The caller cannot tell a failure from a blog without categories.
    if (!response.answered() || response.status != 200)
        co_return QStringList();
    const auto json = account::decodeJson(response.body);
    if (!json || !json->isArray())
        co_return QStringList();
    QStringList names;
    const QJsonArray items = json->toArray();
    for (const QJsonValue &item : items)
        names << itemText(item);
    co_return names;
}

QCoro::Task<bool> connectedNow()
{
    const Result<bool> online = co_await account::isConnected();
    // The value is read only after ok() has confirmed there is one.
    co_return online.ok() && *online;
}

} // namespace tavimo::community
