#pragma once

#include "community/blog_post.h"
#include "ui/navigator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QString>

namespace tavimo::test {

inline const QString kBlogPosts = QStringLiteral("/v1/blog/posts");
inline const QString kBlogCategories = QStringLiteral("/v1/blog/categories");

inline QJsonObject blogPostJson(int id, const QString &title, const QString &category = QStringLiteral("jamb"))
{
    return QJsonObject{{"id", id}, {"title", title}, {"category", category}, {"published_at", "2026-06-15T08:00:00"}};
}

// Articles `first` to `last`, titled "Article <n>".
inline QJsonArray blogPostsJson(int first, int last, const QString &category = QStringLiteral("jamb"))
{
    QJsonArray posts;
    for (int i = first; i <= last; ++i)
        posts << blogPostJson(i, QStringLiteral("Article %1").arg(i), category);
    return posts;
}

inline QJsonObject blogPageJson(const QJsonArray &posts, int current = 1, int last = 1)
{
    return QJsonObject{{"data", posts}, {"current_page", current}, {"last_page", last}};
}

inline community::BlogPost blogPost(const QJsonObject &json)
{
    return *community::BlogPost::fromJson(json);
}

// The ordinary article of a news page: 5,000 short formatted phrases (bold,
// italic, underlined, emphasised), about 75,000 characters, in paragraphs
// of 20 phrases.
inline QString formattedArticle()
{
    static const char *const tags[] = {"b", "i", "u", "em", "b"};
    QString body;
    for (int i = 0; i < 5000; ++i) {
        if (i % 20 == 0)
            body += i == 0 ? QStringLiteral("<p>") : QStringLiteral("</p><p>");
        const QString tag = QString::fromLatin1(tags[i % 5]);
        body += QStringLiteral("<%1>revise</%1> ").arg(tag);
    }
    return body + QStringLiteral("</p>");
}

// A 1366 by 768 window whose navigator holds a plain page under `screen`.
struct NavigatorWindow {
    QMainWindow window;
    ui::Navigator *nav = new ui::Navigator;
    explicit NavigatorWindow(QWidget *screen)
    {
        nav->push(new QWidget);
        nav->push(screen);
        window.setCentralWidget(nav);
        window.resize(1366, 768);
        window.show();
    }
};

} // namespace tavimo::test
