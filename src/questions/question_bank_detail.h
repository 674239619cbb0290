#pragma once

#include "questions/question_bank_state.h"

#include <QPointer>
#include <QWidget>

namespace tavimo::questions {

// The full view of a question bank result over a dimmed window: the question
// with its picture, passage, options (the right one always marked) and
// explanation. Its close button, its "Close" button, Escape and a click on
// the dimmed area close it.
//
// It is a layer inside the window rather than a window of its own: a
// translucent top-level window needs a compositor, and without one the
// whole window turns black behind the panel.
class QuestionBankDetailDialog : public QWidget {
    Q_OBJECT
public:
    QuestionBankDetailDialog(QWidget *window, QuestionBankScreenState &state, const QuestionBankRow &row, bool passage);

    QWidget *panel() const { return m_panel; }

public slots:
    // Closes the view and gives the keyboard back to where it was.
    void reject();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focusBefore;
    QWidget *m_panel;
};

void showQuestionBankDetail(QWidget *context, QuestionBankScreenState &state, const QuestionBankRow &row, bool passage);

} // namespace tavimo::questions
