#pragma once

#include "results/results_history.h"

class QDialog;
class QWidget;

namespace tavimo::results {

// Shows one answered question of the history modally over `parent`: the
// question with its tags, the four options with the right one and the
// learner's pick marked, and the explanation. Reads nothing, writes nothing.
void showQuestionDetailDialog(QWidget *parent, const HistoryAnswer &answer, int index, const QString &subjectName,
                              bool isCorrect, const QString &correctOption, const QString &selectedOption);

// The dialog itself, not yet shown.
QDialog *buildQuestionDetailDialog(QWidget *parent, const HistoryAnswer &answer, int index, const QString &subjectName,
                                   bool isCorrect, const QString &correctOption, const QString &selectedOption);

} // namespace tavimo::results
