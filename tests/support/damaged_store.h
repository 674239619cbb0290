#pragma once

#include "support/test_env.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Stores written and then damaged the way a power cut or a failing disk
// leaves them, for the tests of what the store keeps of them.
namespace tavimo::test {

constexpr int kPage = 4096;

QByteArray fileContents(const QString &path);
QByteArray fileHash(const QString &path);
// Writes `bytes` over the file at `offset`; a test failure when it cannot.
void overwrite(const QString &path, qint64 offset, const QByteArray &bytes);
// The copies of the store set aside in the test's data folder.
QStringList asideFiles(const TestEnv &env);
qint64 pageCount();

// A learner's account and `sessions` practice sessions with one answer each;
// answers the page ranges the sessions and the answers were written to.
struct History {
    qint64 firstSessionPage, lastSessionPage, firstAnswerPage, lastAnswerPage;
};

// Answer i of the history names this question.
using QuestionOf = std::function<qint64(int)>;

History writeHistory(int sessions, qint64 firstId = 1, QuestionOf questionOf = [](int) { return 1; });

// The page holding the row that `update` changes in place: every page is
// encrypted anew when written, so it is the one page besides the header's
// that differs afterwards. -1 when that is not one page.
qint64 pageHolding(const TestEnv &env, const QString &update);

// A learner's month on the bank the store holds (the seed, or a downloaded
// one): an account and `sessions` completed sessions of `answersEach`
// answers, each with a setup of its own naming two subjects.
bool writeLearnerHistory(int sessions, int answersEach);

// Leaves the closed store as a power cut in the middle of a commit does: a
// transaction that had begun writing its pages into the file, and its hot
// journal beside it, holding what they were.
bool leaveHotJournal(const TestEnv &env);

// Spoils one page of the store's file (closed), so that reading it fails.
void damagePage(const TestEnv &env, qint64 page);
// Spoils the one page that `update` changes (see pageHolding); false when
// that is not one page past the header's.
bool damagePageHolding(const TestEnv &env, const QString &update);

// A question bank as a full download leaves it: the seed is gone, and the
// backend's subjects and questions carry ids of their own.
constexpr int kBankQuestions = 1200;
constexpr qint64 kFirstBankQuestion = 50001;
bool writeDownloadedBank();

} // namespace tavimo::test
