/*
 * Turns a session history into one framed card and keeps no state of its own. Each entry becomes a
 * percentage, and that one list feeds the badge, the line chart and the row of figures, so they
 * agree with each other. Colours and change wording come from the history helpers, which take the
 * newer value first.
 */
#include "results/progress_trend_card.h"

#include "results/chart_painters.h"
#include "results/chart_view.h"
#include "results/results_format.h"
#include "results/results_widgets.h"
#include "ui/app_theme.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavimo::results {

namespace {
QWidget *buildTrendStat(const QString &name, const QString &label, const QString &value, const QColor &color)
{
    return figureColumn(name, label, value, color, 400, ui::colors::kGrey500);
}
} // namespace

QFrame *buildProgressTrendCard(const ResultsHistory &history)
{
    auto *frame = card();
    frame->setObjectName(QStringLiteral("progressTrendCard"));
    // The selector names this one frame, so its border and rounding don't spread to the widgets
    // placed inside it.
    frame->setStyleSheet(QStringLiteral("QFrame#progressTrendCard { background: white; border: 1px solid #E6E1EC; border-radius: 12px; }"));
    // With no session or just one the caller still gets the bare card, and first(), last() and the
    // iterators below can count on a filled list.
    if (history.size() < 2)
        return frame;
    QList<double> values;
    values.reserve(history.size());
    for (const SessionHistoryEntry &entry : history)
        values << historyPercentage(entry);
    const double first = values.first();
    const double latest = values.last();
    // Both are iterators into values, so that list must stay unchanged until the painter has been
    // given *max and *min.
    const auto [min, max] = std::minmax_element(values.cbegin(), values.cend());
    const QColor direction = historyDirectionColor(latest, first);

    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(16, 14, 16, 14);
    auto *heading = new QHBoxLayout;
    heading->addWidget(iconLabel(QStringLiteral("timeline"), ui::colors::kDeepPurple, 20));
    heading->addWidget(textLabel(QStringLiteral("Progress Trend"), 16, 700, ui::colors::kInk), 1);
    auto *badge = pill(progressChangeText(latest, first), direction, Qt::white);
    badge->setObjectName(QStringLiteral("trendBadge"));
    heading->addWidget(badge);
    col->addLayout(heading);

    // Drawn once into a picture and kept until the history or the width change.
    auto *chart = new PainterView<ProgressTrendLinePainter>;
    chart->setObjectName(QStringLiteral("trendChart"));
    chart->setFixedHeight(240);
    chart->setPainter(ProgressTrendLinePainter(std::make_shared<const QList<double>>(values), *max, *min, 200.0));
    col->addWidget(chart);

    auto *stats = new QHBoxLayout;
    stats->addWidget(buildTrendStat(QStringLiteral("trendFirst"), QStringLiteral("First"), formatFixed(first, 1),
                                    historyScoreBandColor(first)), 1);
    stats->addWidget(buildTrendStat(QStringLiteral("trendLatest"), QStringLiteral("Latest"), formatFixed(latest, 1),
                                    historyScoreBandColor(latest)), 1);
    // The figure carries no sign, so its colour tells the direction: from 40 to 62.5 it reads
    // 22.5% in green.
    stats->addWidget(buildTrendStat(QStringLiteral("trendChange"), QStringLiteral("Change"),
                                    formatFixed(std::fabs(latest - first), 1) + QLatin1Char('%'), direction), 1);
    col->addLayout(stats);
    return frame;
}

} // namespace tavimo::results
