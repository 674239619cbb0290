#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavimo::community {

// One article of the blog as the backend describes it. Built once from the
// backend's object and never changed afterwards.
struct BlogPost {
    qint64 id = 0;
    QString title;
    QString slug;
    std::optional<QString> excerpt; // may hold HTML markup
    std::optional<QString> content; // HTML
    std::optional<QString> featuredImageUrl;
    QString category;
    std::optional<QString> authorName;
    qint64 views = 0;
    qint64 likes = 0;
    qint64 readingTime = 1; // minutes
    QDateTime publishedAt;
    QStringList tags;

    // Strict: a field of the wrong JSON type, or an `id` that is missing or
    // not an integer, fails the whole post.
    static Result<BlogPost> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// One page of the article listing.
struct BlogPostPage {
    QList<BlogPost> posts;
    qint64 currentPage = 1;
    qint64 lastPage = 1;

    // All or nothing: one bad article fails the page.
    static Result<BlogPostPage> fromJson(const QJsonObject &json);
};

// Reads an ISO-8601 publication time: a date alone, or a date and a time
// joined by "T" or a blank, an optional fraction and an optional zone ("Z" or
// a numeric offset). With a zone the answer is in UTC, without one it is
// local time; it is never moved to another zone, so it keeps the calendar
// date the backend wrote. Unreadable text gives an invalid QDateTime.
QDateTime parsePublishedAt(const QString &text);

// The opposite of parsePublishedAt: milliseconds always, "Z" for UTC.
QString publishedAtText(const QDateTime &time);

} // namespace tavimo::community

Q_DECLARE_METATYPE(tavimo::community::BlogPost)
