#pragma once

#include "results/results_history.h"
#include "ui/dialog_layer.h"

class QVBoxLayout;

namespace tavimo::results {

// One answered question of the history: the question with its tags, the four
// options with the right one and the learner's pick marked, and the
// explanation. Reads nothing, writes nothing.
class QuestionDetailDialog : public ui::DialogCard {
    Q_OBJECT
public:
    QuestionDetailDialog(const HistoryAnswer &answer, int index, const QString &subjectName, bool isCorrect,
                         const QString &correctOption, const QString &selectedOption, QWidget *parent = nullptr);

    // 90% of the window's width, at most 600; as high as its content, at
    // most 80% of the window's height.
    QSize sizeIn(const QSize &area) const override;

private:
    QWidget *m_header = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_footer = nullptr;
};

// Shows the dialog over the window of `parent`.
void showQuestionDetailDialog(QWidget *parent, const HistoryAnswer &answer, int index, const QString &subjectName,
                              bool isCorrect, const QString &correctOption, const QString &selectedOption);

} // namespace tavimo::results
