#pragma once

#include "questions/question_bank_state.h"

#include <QDialog>
#include <QPointer>

namespace tavimo::questions {

// The full view of a question bank result over a dimmed window: the question
// with its picture, passage, options (the right one always marked) and
// explanation. Its close button, its "Close" button, Escape and a click on
// the dimmed area close it.
class QuestionBankDetailDialog : public QDialog {
    Q_OBJECT
public:
    QuestionBankDetailDialog(QWidget *window, QuestionBankScreenState &state, const QuestionBankRow &row, bool passage);

    QWidget *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followWindow();

    QPointer<QWidget> m_window;
    QWidget *m_panel;
};

void showQuestionBankDetail(QWidget *context, QuestionBankScreenState &state, const QuestionBankRow &row, bool passage);

} // namespace tavimo::questions
