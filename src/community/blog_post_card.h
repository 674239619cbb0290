#pragma once

#include "community/blog_post.h"

#include <QAbstractButton>

namespace tavimo::community {

// One article of the blog list: a tile with the category's icon, then the
// category, title, excerpt, date and reading time. The whole card is one
// button.
class BlogPostCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kExcerptLength = 180;
    static constexpr int kHeight = 150;

    explicit BlogPostCard(const BlogPost &post, QWidget *parent = nullptr);
    const BlogPost &post() const { return m_post; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BlogPost m_post;
    QColor m_colour;
};

} // namespace tavimo::community
