#pragma once

#include "account/api_config.h"
#include "platform/result.h"
#include "community/blog_post.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tavimo::community {

// The public blog of the backend. Its requests carry no access token, and it
// does not check the network itself: its screens ask isConnected first.
class BlogService {
public:
    static constexpr std::chrono::milliseconds kPostsTimeout{15000};
    static constexpr std::chrono::milliseconds kCategoriesTimeout{10000};

    explicit BlogService(QString baseUrl = account::apiBaseUrl()) : baseUrl(std::move(baseUrl)) {}

    QString baseUrl;

    // One page of articles, whole or not at all: every failure is one error
    // whose text begins "Error fetching posts: ". Logs nothing; the caller does.
    // Both calls read `baseUrl` before their first wait, so the service
    // object need not outlive them.
    QCoro::Task<Result<BlogPostPage>> fetchPosts(int page, std::optional<QString> search = std::nullopt,
                                                           std::optional<QString> category = std::nullopt) const;

    // The category names; an empty list on any failure.
    QCoro::Task<QStringList> fetchCategories() const;

    // The query text of a posts request, encoded as a form ("a b" -> "a+b").
    static QString postsQuery(int page, const std::optional<QString> &search, const std::optional<QString> &category);
};

// The connection check of the blog's screens. A failed check is taken as no
// connection: the learner then sees the offline view with its retry instead
// of a spinner that never ends.
QCoro::Task<bool> connectedNow();

} // namespace tavimo::community
