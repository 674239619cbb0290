#pragma once

#include "questions/question_bank_state.h"
#include "ui/dialog_layer.h"

namespace tavimo::questions {

// The full view of a question bank result: the question with its picture,
// passage, options (the right one always marked) and explanation. Its close
// button, its "Close" button, Escape and a click beside it close it.
class QuestionBankDetailDialog : public ui::DialogCard {
    Q_OBJECT
public:
    QuestionBankDetailDialog(QuestionBankScreenState &state, const QuestionBankRow &row, bool passage,
                             QWidget *parent = nullptr);

    // 60% of the window's width and 85% of its height.
    QSize sizeIn(const QSize &area) const override;
};

// Opens the full view of `row` over the window of `context`.
void showQuestionBankDetail(QWidget *context, QuestionBankScreenState &state, const QuestionBankRow &row, bool passage);

} // namespace tavimo::questions
