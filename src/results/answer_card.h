#pragma once

#include "results/answer_review.h"

#include <QHash>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <optional>

namespace tavimo::results {

// What the review knows about the local picture files of its answers.
struct ReviewImageState {
    QHash<QString, std::optional<QString>> localImagePaths;
    QSet<QString> resolvedImageKeys;
};

// A picture box of an answer card: a spinner while the local look-up runs,
// the local file when there is one (the broken-image icon when it holds no
// picture), the network picture otherwise.
class ReviewImageBox : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Question, Explanation };
    ReviewImageBox(const ReviewAnswer &answer, Kind kind, QWidget *parent = nullptr);
    QString key() const { return m_key; }
    // Rebuilds the box from the review's picture state.
    void refresh(const ReviewImageState &state);
    enum class Shown { Nothing, Spinner, LocalFile, BrokenFile, Network };
    Shown shown() const { return m_shown; }

private:
    void build(Shown next, const QString &path);
    void showDecodedPicture();

    QString m_key;
    QString m_request;
    QString m_label;
    int m_iconSize;
    Shown m_shown = Shown::Nothing;
    QString m_shownPath;
    QLabel *m_picture = nullptr;
};

QWidget *buildAnswerCard(const ReviewAnswer &answer, int number, const ReviewImageState &images);
QWidget *buildReviewPassage(const ReviewAnswer &answer);
QWidget *buildReviewOption(const ReviewAnswer &answer, const QString &letter);

} // namespace tavimo::results
