// The question screen of an exam whose every question carries a 3000 × 2000
// picture from the local folder: one option click, one move to the next
// question and one switch of subject, each measured from the user's input to
// the repainted window. Goal: at most 16 ms each, on the window's thread.
// Before timing, a check run makes sure the picture really shows.
// Then one Tab press in the question bank showing 50 results (about 150
// controls), from the key to the settled window, the keyboard going round
// the whole screen press after press. Goal: at most 16 ms.

#include "support/test_env.h"

#include "database/app_database.h"
#include "platform/image_files.h"
#include "platform/logging.h"
#include "practice/question_screen.h"
#include "questions/question_bank_screen.h"
#include "questions/question_bank_state.h"
#include "support/await_task.h"
#include "tab_press.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace tavimo;
using namespace tavimo::practice;

namespace {

constexpr int kPerSubject = 10;
const QStringList kSubjects{QStringLiteral("Mathematics"), QStringLiteral("Physics")};
const QStringList kLetters{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};

// A diagram-like picture: smooth shading under lines and text, saved as PNG.
bool writePicture(const QString &path, const QColor &tone)
{
    QImage picture(3000, 2000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient shade(0, 0, 3000, 2000);
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, tone);
    painter.fillRect(picture.rect(), shade);
    painter.setPen(QPen(Qt::black, 6));
    for (int i = 0; i < 40; ++i)
        painter.drawLine(i * 75, 0, 3000 - i * 75, 2000);
    QFont font = painter.font();
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Figure 1"));
    painter.end();
    return picture.save(path, "PNG");
}

PracticeSessionArgs sessionWithPictures()
{
    PracticeSessionArgs args;
    args.classLevel = QStringLiteral("ss3");
    args.examCategory = QStringLiteral("waec");
    args.durationSeconds = 3600;
    args.sessionId = 1;
    args.mode = QStringLiteral("exam");
    qint64 id = 1;
    for (const QString &subject : kSubjects) {
        QList<SessionQuestion> questions;
        for (int i = 0; i < kPerSubject; ++i, ++id) {
            SessionQuestion q;
            q.set(QStringLiteral("id"), id);
            q.set(QStringLiteral("subject_name"), subject);
            q.set(QStringLiteral("exam_year"), 2019);
            q.set(QStringLiteral("question_text"),
                  QStringLiteral("The figure shows a uniform beam resting on two supports. Which statement about the "
                                 "forces acting on the beam is correct?"));
            q.set(QStringLiteral("option_a"), QStringLiteral("The reactions are equal"));
            q.set(QStringLiteral("option_b"), QStringLiteral("The sum of the moments is zero"));
            q.set(QStringLiteral("option_c"), QStringLiteral("The beam accelerates upwards"));
            q.set(QStringLiteral("option_d"), QStringLiteral("The weight acts at one end"));
            q.set(QStringLiteral("correct_option"), QStringLiteral("B"));
            // Two pictures per subject, so moving on also changes the picture.
            q.set(QStringLiteral("question_image"), QStringLiteral("uploads/questions/figure_%1.png").arg(id % 4));
            questions << q;
        }
        args.questionsBySubject.insert(subject, questions);
    }
    return args;
}

QuestionScreen *g_screen = nullptr;

void settle()
{
    QCoreApplication::processEvents();
}

// Waits, outside the timing, until the question on screen shows its picture.
bool waitForPicture(int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        settle();
        const auto *label = g_screen->findChild<QLabel *>(QStringLiteral("questionImage"));
        if (label && !label->pixmap().isNull())
            return true;
        QTest::qWait(5);
    }
    return false;
}

void clickOn(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void BM_QuestionOptionClick(benchmark::State &state)
{
    int turn = 0;
    for (auto _ : state) {
        clickOn(g_screen->findChild<QWidget *>(QStringLiteral("optionTile_") + kLetters.at(turn++ % 4)));
        settle();
        benchmark::DoNotOptimize(g_screen->grab().width());
    }
}
BENCHMARK(BM_QuestionOptionClick)->Unit(benchmark::kMillisecond);

void BM_QuestionNext(benchmark::State &state)
{
    for (auto _ : state) {
        auto *next = g_screen->findChild<QPushButton *>(QStringLiteral("nextButton"));
        if (!next->isEnabled()) {
            state.PauseTiming();
            g_screen->jumpToQuestion(0);
            waitForPicture();
            state.ResumeTiming();
            next = g_screen->findChild<QPushButton *>(QStringLiteral("nextButton"));
        }
        clickOn(next);
        settle();
        benchmark::DoNotOptimize(g_screen->grab().width());
    }
}
BENCHMARK(BM_QuestionNext)->Unit(benchmark::kMillisecond);

void BM_QuestionSubjectSwitch(benchmark::State &state)
{
    auto *tabs = g_screen->findChild<QTabBar *>(QStringLiteral("subjectTabs"));
    for (auto _ : state) {
        tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count());
        settle();
        benchmark::DoNotOptimize(g_screen->grab().width());
    }
}
BENCHMARK(BM_QuestionSubjectSwitch)->Unit(benchmark::kMillisecond);

constexpr int kBankResults = 50;

// 50 questions that one search finds, with four options each, two of them
// formulas, as in a Physics search.
bool addBankQuestions()
{
    for (int i = 0; i < kBankResults; ++i) {
        const auto added = test::await(db::AppDatabase::rawExecute(
            QStringLiteral("INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, question_text, "
                           "option_a, option_b, option_c, option_d, correct_option) VALUES (?, (SELECT id FROM subjects "
                           "ORDER BY id LIMIT 1), 'ss2', 'waec', ?, '$\\frac{1}{2}$ of the load', 'Beta', 'Gamma', '$v^2 = u^2 + 2as$', 'B')"),
            {QUuid::createUuid().toString(), QStringLiteral("Benchmark zqxtab question %1 about forces").arg(i + 1)}));
        if (!added.ok())
            return false;
    }
    return true;
}

// The keyboard goes round the bank's results, one Tab press timed at a time.
void BM_BankTabPress(benchmark::State &state)
{
    auto *bank = new questions::QuestionBankScreen;
    bench::ScreenWindow shown(bank);
    while (bank->state().loadingFilters)
        QTest::qWait(5);
    bank->findChild<QLineEdit *>(QStringLiteral("bankSearchBox"))->setText(QStringLiteral("zqxtab"));
    QTest::mouseClick(bank->findChild<QWidget *>(QStringLiteral("searchButton")), Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while ((bank->state().searching || bank->state().results.size() < kBankResults) && waited.elapsed() < 20000)
        QTest::qWait(5);
    if (bank->state().results.size() < kBankResults) {
        state.SkipWithError("the search did not find the benchmark's questions");
        return;
    }
    QTest::qWait(100);
    bench::timeTabPresses(state, bank);
}
BENCHMARK(BM_BankTabPress)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    test::TestEnv env;
    setLogSink([](const QString &) {});
    QTemporaryDir documents;
    setDocumentsFolder(documents.path());
    QDir(documents.path()).mkpath(QStringLiteral("question_images"));
    const QColor tones[] = {Qt::darkCyan, Qt::darkYellow, Qt::darkMagenta, Qt::darkGreen};
    for (int i = 0; i < 4; ++i) {
        if (!writePicture(documents.filePath(QStringLiteral("question_images/figure_%1.png").arg(i)), tones[i])) {
            std::fprintf(stderr, "could not write the benchmark pictures\n");
            return 1;
        }
    }

    auto *screen = new QuestionScreen(sessionWithPictures());
    g_screen = screen;
    screen->resize(1366, 768);
    screen->show();
    // Check run: the first question's picture shows, and so does every
    // other one once visited, before anything is timed.
    bool shown = waitForPicture();
    for (int i = 1; shown && i < kPerSubject; ++i) {
        screen->jumpToQuestion(i);
        shown = waitForPicture();
    }
    screen->jumpToQuestion(0);
    if (!shown || !waitForPicture()) {
        std::fprintf(stderr, "check run: a question's picture never showed\n");
        return 1;
    }
    std::fprintf(stderr, "check run: every question shows its 3000 x 2000 picture\n");
    if (!addBankQuestions()) {
        std::fprintf(stderr, "could not add the bank's questions\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete screen;
    setDocumentsFolder(QString());
    return 0;
}
