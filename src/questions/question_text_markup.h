#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The markup rules of stored question strings: entity tables, underline
// spans and TeX delimiters. Pure functions; the view in question_text.h
// decides from them how a string is shown.
namespace tavimo::questions {

// Characters of a stored string shown at most: of one string, and of one
// passage in all. Text past them is cut and the shown part ends in "…", so
// that a damaged or hostile string cannot hold up the window.
inline constexpr qsizetype kMaxShownLength = 20000;
// Paragraphs of one passage shown at most: each becomes a view of its own,
// and a passage of thousands of blank lines must not become thousands of
// views.
inline constexpr int kMaxShownParagraphs = 100;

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

// The paragraphs of a passage: the pieces between blank lines ("\n\n"),
// trimmed, the empty ones dropped. Only the first kMaxShownLength characters
// in all and the first kMaxShownParagraphs paragraphs are kept; when the
// passage goes on, the last paragraph kept ends in "…". The text is read only
// as far as that.
QStringList passageParagraphs(const QString &text);

} // namespace tavimo::questions
