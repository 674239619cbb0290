#pragma once

#include "questions/question_bank_search.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

namespace tavimo::questions {

// What the question bank screen knows: the chosen filters, the filter lists,
// the last search's rows, the revealed answers and the picture lookups. The
// screen and its cards draw from it and redraw when it announces a change.
class QuestionBankScreenState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> examCategory;
    std::optional<QString> subject; // by name
    std::optional<QString> classLevel;
    std::optional<int> examYear;
    QString searchText;

    QStringList categories;
    QList<std::pair<qint64, QString>> subjects;
    QStringList classLevels;
    QList<int> years;

    QList<QuestionBankRow> results;
    // Image key ("q_" or "e_" and the question id) to the local file, or
    // nothing when the lookup found none.
    QHash<QString, std::optional<QString>> localImagePaths;
    QSet<QString> resolvedImageKeys;
    QSet<qint64> revealedAnswerIds;

    bool loadingFilters = true;
    bool searching = false;

    QuestionBankCriteria criteria() const { return {examCategory, subject, classLevel, examYear, searchText}; }
    // The Exam Year field only applies to the external examinations.
    bool categoryHasYears() const;

    void toggleRevealed(qint64 id);
    void storeImageLookup(const QString &key, const std::optional<QString> &path);

signals:
    // The reveal state of a question changed.
    void revealChanged();
    // An image lookup finished.
    void imagesChanged();
};

// Image keys of a question's pictures.
QString questionImageKey(qint64 id);
QString explanationImageKey(qint64 id);

} // namespace tavimo::questions
