/*
 * Loads one stored practice session with its answers and turns the session row into the figures a
 * result view shows. The load runs its queries one after another, and the first that fails ends it
 * with that failure. The figures are then worked out from the row alone, without the database,
 * with colour, message and title taken from small helpers. The two halves meet in the
 * exam_category and exam_year columns, which the loader writes into the row and the figures read
 * back.
 */
#include "results/session_result.h"

#include "database/app_database.h"
#include "results/results_format.h"
#include "ui/app_theme.h"

namespace tavimo::results {

using db::AppDatabase;

QCoro::Task<Result<db::Rows>> loadSessionAnswers(qint64 sessionId)
{
    QVariantList params;
    params << sessionId;
    co_return co_await AppDatabase::rawQuery(QString::fromUtf8("SELECT * FROM practice_answers WHERE session_id = ?"),
                                             params);
}

QCoro::Task<Result<db::Rows>> loadSetupSubjects(qint64 setupId)
{
    QVariantList params;
    params << setupId;
    co_return co_await AppDatabase::rawQuery(
        QString::fromUtf8("SELECT * FROM practice_setup_subjects WHERE setup_id = ?"), params);
}

QCoro::Task<Result<SessionDetail>> loadSessionDetail(qint64 sessionId)
{
    QVariantList params;
    params << sessionId;
    const auto sessions =
        co_await AppDatabase::rawQuery(QString::fromUtf8("SELECT * FROM practice_sessions WHERE id = ?"), params);
    if (!sessions)
        co_return sessions.failure();
    // The answers are read before the session row is checked, so a missing session still returns
    // the answers stored under its id.
    auto answers = co_await loadSessionAnswers(sessionId);
    if (!answers)
        co_return answers.failure();

    SessionDetail detail;
    detail.answers = std::move(answers).value();
    // A missing session is not a failure: the detail goes back with `session` empty, and callers
    // have to tell the two apart.
    if (sessions->isEmpty())
        co_return detail;

    db::Row session = sessions->first();
    QVariant category;
    QVariant year;
    const QVariant setupId = session.value(QString::fromUtf8("setup_id"));
    if (!setupId.isNull()) {
        QVariantList setupParams;
        setupParams << setupId;
        const auto setups = co_await AppDatabase::rawQuery(
            QString::fromUtf8("SELECT exam_category, exam_year FROM practice_setups WHERE id = ?"), setupParams);
        if (!setups)
            co_return setups.failure();
        if (!setups->isEmpty()) {
            category = setups->first().value(QString::fromUtf8("exam_category"));
            year = setups->first().value(QString::fromUtf8("exam_year"));
        }
    }
    // Both columns are set even when there is no setup id or no setup row. They are then null,
    // which gives the title "Results" and no year.
    session.set(QString::fromUtf8("exam_category"), category);
    session.set(QString::fromUtf8("exam_year"), year);
    detail.session = std::move(session);
    co_return detail;
}

QString examCategoryTitle(const QVariant &category)
{
    if (category.isNull())
        return QStringLiteral("Results");
    const QString text = category.toString();
    static const QHash<QString, QString> names{
        {QStringLiteral("junior_certificate"), QStringLiteral("Junior Certificate")},
        {QStringLiteral("senior_certificate"), QStringLiteral("Senior Certificate")},
        {QStringLiteral("jamb"), QStringLiteral("JAMB (UTME)")},
        {QStringLiteral("waec"), QStringLiteral("WAEC (WASSCE)")},
        {QStringLiteral("neco"), QStringLiteral("NECO (SSCE)")},
    };
    // A category outside the table is shown as its stored text.
    return names.value(text, text);
}

QColor sessionResultBandColor(double p)
{
    // Bounds are inclusive and tested from the top down, so 70 is green and 69.9 falls to the next
    // band.
    if (p >= 70)
        return ui::colors::kGreen;
    if (p >= 50)
        return QColor(0xFFFFC107);
    if (p >= 30)
        return ui::colors::kOrange;
    return ui::colors::kRed;
}

QString sessionResultMessage(double p)
{
    if (p >= 80)
        return QStringLiteral("Excellent!");
    if (p >= 60)
        return QStringLiteral("Good job!");
    if (p >= 40)
        return QStringLiteral("Getting there!");
    return QStringLiteral("More practice!");
}

SessionResultFigures sessionResultFigures(const db::Row &session, int answerCount)
{
    SessionResultFigures f;
    const QVariant score = session.value(QStringLiteral("score"));
    const QVariant total = session.value(QStringLiteral("total_questions"));
    f.score = score.isNull() ? 0 : score.toInt();
    // Only a null total falls back to the number of answers; a stored 0 stays 0 and gives 0
    // percent below instead of a division by zero.
    f.total = total.isNull() ? answerCount : total.toInt();
    f.percentage = f.total > 0 ? percentOf(f.score, f.total) : 0.0;
    f.percentageText = formatFixed(f.percentage, 1) + QLatin1Char('%');
    f.bandColor = sessionResultBandColor(f.percentage);
    f.message = sessionResultMessage(f.percentage);
    // The text before the first space: "Good job!" gives "Good", while "Excellent!" has no space
    // and stays whole.
    f.badgeText = f.message.section(QLatin1Char(' '), 0, 0);
    f.wrong = f.total - f.score;
    f.title = examCategoryTitle(session.value(QStringLiteral("exam_category")));
    const QVariant year = session.value(QStringLiteral("exam_year"));
    if (!year.isNull()) {
        f.examYear = year.toLongLong();
        f.title += QString::fromUtf8(" · ") + year.toString();
    }
    return f;
}

} // namespace tavimo::results
