#pragma once

#include <QList>
#include <QString>

// The markup rules of stored question strings: entity tables, underline
// spans and TeX delimiters. Pure functions; the view in question_text.h
// decides from them how a string is shown.
namespace tavimo::questions {

struct TexSegment {
    QString text;
    bool isMath = false;
    bool operator==(const TexSegment &) const = default;
};

struct UnderlineSpan {
    QString text;
    bool underline = false;
    bool operator==(const UnderlineSpan &) const = default;
};

// The long table (36 entities); keeps surrounding white space.
QString decodeHtmlEntitiesFull(const QString &text);
// The short table (25 entities), then trims white space.
QString decodeHtmlEntities(const QString &text);

bool hasUnderlineMarkup(const QString &text);
QString stripHtmlTags(const QString &text);
bool containsTex(const QString &text);
QList<UnderlineSpan> buildUnderlineSpans(const QString &text);
QList<TexSegment> splitTexSegments(const QString &text);
QString stripOuterTexDelimiters(const QString &text);
QString stripTexDelimiters(const QString &text);

} // namespace tavimo::questions
