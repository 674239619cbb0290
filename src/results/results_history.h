#pragma once

#include "platform/result.h"
#include "database/row.h"
#include "ui/app_theme.h"

#include <QColor>
#include <QCoroTask>
#include <QList>

#include <optional>

namespace tavimo::results {

// Records of the history keep the row's own key names: `session_id`,
// `user_id`, `setup_class_level`, `setup_exam_category`, `setup_exam_year`,
// `total_questions`, `correct_answers`, `percentage` for a summary, and so on.
using SessionSummary = db::Row;
using SubjectSessionStats = db::Row;
using HistoryAnswer = db::Row;

// A session's answers grouped by subject, groups in their order of first
// appearance ("Unknown Subject" first when present, then by name).
struct SubjectGroup {
    QString name;
    QList<HistoryAnswer> answers;
};
using QuestionsBySubject = QList<SubjectGroup>;

// What an open session card shows beyond its summary.
struct SessionCardDetail {
    QList<SubjectSessionStats> subjects; // highest percentage first
    QuestionsBySubject questionsBySubject;
};

struct SessionHistoryEntry {
    SessionSummary overall;
    // A session's subject figures and its answers with every question's full
    // text are read when its card is opened, not with the whole history:
    // none until then.
    std::optional<SessionCardDetail> detail;
};
using ResultsHistory = QList<SessionHistoryEntry>;

SessionSummary mapSessionSummary(const db::Row &row);
SubjectSessionStats mapSubjectSessionStats(const db::Row &row);
HistoryAnswer mapHistoryAnswer(const db::Row &row);

// The sessions with answers, oldest first, with their summaries: one grouped
// statement whatever the number of sessions.
QCoro::Task<Result<ResultsHistory>> fetchResultsHistory();
// One session's subject figures and its answers grouped by subject.
QCoro::Task<Result<SessionCardDetail>> fetchSessionCardDetail(qint64 sessionId);
// Groups answers of one session in one pass, keeping their order.
QuestionsBySubject groupHistoryAnswers(const QList<HistoryAnswer> &answers);
QString historyGroupName(const HistoryAnswer &answer);

// The statements, shared with the benchmark's check run.
extern const char *const kHistorySummariesSql;
extern const char *const kHistorySubjectsSql;        // every session
extern const char *const kHistorySessionSubjectsSql; // one session
extern const char *const kHistoryAnswersColumns;

// Colours and texts of the history screen and its session cards.
const QList<QColor> &historySubjectPalette();
// Three bands: green from 70, orange from 50, red below.
QColor historyScoreBandColor(double value);
// Newer `a` against older `b`: green up, grey same, red down.
QColor historyDirectionColor(double a, double b);
QString progressChangeText(double a, double b);

struct SessionTrend {
    QString label; // NEW, UP, SAME, DOWN
    QColor color;
};
SessionTrend sessionTrend(double p, std::optional<double> prev);
// The entry's overall percentage as a real, 0 when it has none.
double historyPercentage(const SessionHistoryEntry &entry);

struct HistoryGroupFigures {
    int total = 0;
    int correct = 0;
    int wrong = 0; // every answer not marked 1
    int percentage = 0;
};
HistoryGroupFigures historyGroupFigures(const QList<HistoryAnswer> &answers);

namespace historyColors {
inline const QColor &kGreen = ui::colors::kGreen;
inline const QColor &kOrange = ui::colors::kOrange;
inline const QColor &kRed = ui::colors::kRed;
inline const QColor &kGrey = ui::colors::kGrey500;
inline const QColor kCorrectTint{0xFFE8F5E9};
inline const QColor kCorrectBorder{0xFFA5D6A7};
inline const QColor kCorrectText{0xFF388E3C};
inline const QColor kWrongTint{0xFFFFEBEE};
inline const QColor kWrongBorder{0xFFEF9A9A};
inline const QColor kWrongText{0xFFD32F2F};
inline const QColor kOpenGroup{0xFFEDE7F6};
} // namespace historyColors

} // namespace tavimo::results
