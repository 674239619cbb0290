#pragma once

#include "support/await_task.h"

#include <QCoroTask>
#include <QtGlobal>

#include <optional>

namespace tavimo::test {

// A handful of sessions over the seeded database, each with a case of its own:
//  1: setup waec 2021, 10 answers (Mathematics 3/4, English Language 2/4 with
//     one unanswered, Biology 2/2): 70.0; score 7 of total_questions 10.
//  2: setup row missing, total_questions none, score 3; Mathematics 3/3 and
//     one answer whose question was deleted: 3/4, 75.0.
//  3: setup jamb without year; one answer without subject (right), one whose
//     subject row is missing (wrong), Mathematics 6/8: 7/10, 70.0.
//  4: in progress, no answers.
//  5: setup with category "cambridge"; Mathematics 1/3: 33.33.
struct ResultsFixture {
    qint64 session[6] = {};
    qint64 mathQuestion[8] = {};
};

template <typename T>
T awaitResult(QCoro::Task<T> task)
{
    return await(std::move(task));
}

// Fills the open test database; fails the running test on error.
ResultsFixture buildResultsFixture();

} // namespace tavimo::test
