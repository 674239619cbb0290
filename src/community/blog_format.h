#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tavimo::community {

// "MMM d, yyyy" in English ("Mar 5, 2025"), from the time's own calendar
// fields, whatever the machine's locale.
QString formatBlogDate(const QDateTime &time);

// The readable text of an HTML fragment: tags removed, then a few common
// entities decoded, then trimmed.
QString stripHtml(const QString &html);

// Category colours of the blog list and of the dashboard's news, matched on
// the lower-cased category.
QColor blogCategoryColor(const QString &category);
QColor latestPostCategoryColor(const QString &category);

// Material icon names ("outlined/school") for a category: the blog list's
// card knows every category of the colour table; the article page's banner
// only the four examinations.
QString blogCategoryIcon(const QString &category);
QString blogBannerIcon(const QString &category);

// "Just now", "5 min ago", "3 hours ago", "Yesterday", "4 days ago", or the
// date from a week on, measured against the application clock.
QString formatRelativeTime(const QDateTime &time);

// A category as a label: every "_" shown as a blank.
QString categoryLabel(const QString &category);

// An excerpt as a card shows it: plain text, cut after `maxLength`
// characters with "..." when it was longer.
QString excerptPreview(const std::optional<QString> &excerpt, int maxLength);

} // namespace tavimo::community
