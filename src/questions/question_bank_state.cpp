/*
 * Implements the state's reveal toggling and picture-lookup records, each followed by a signal,
 * plus the category test and the image keys.
 */
#include "questions/question_bank_state.h"

namespace tavimo::questions {

bool QuestionBankScreenState::categoryHasYears() const
{
    return examCategory == QLatin1String("jamb") || examCategory == QLatin1String("waec") ||
           examCategory == QLatin1String("neco");
}

void QuestionBankScreenState::toggleRevealed(qint64 id)
{
    if (!revealedAnswerIds.remove(id))
        revealedAnswerIds.insert(id);
    emit revealChanged();
}

void QuestionBankScreenState::storeImageLookup(const QString &key, const std::optional<QString> &path)
{
    // Both containers are updated before the signal, so a slot finds a failed lookup as a known
    // key with no path.
    localImagePaths.insert(key, path);
    resolvedImageKeys.insert(key);
    emit imagesChanged();
}

QString questionImageKey(qint64 id)
{
    return QStringLiteral("q_%1").arg(id);
}

QString explanationImageKey(qint64 id)
{
    return QStringLiteral("e_%1").arg(id);
}

} // namespace tavimo::questions
