/*
 * Shows a card with the user's practice figures, or a spinner or a short notice in their place.
 * The constructor draws the card once and then starts a load; when the load ends, its result is
 * stored and the view is built again. Each redraw replaces the whole view according to m_loading
 * and m_summary, so no widget is updated in place. A replaced store starts another load, and the
 * old figures stay visible until it finishes. The helper functions at the top build the tiles,
 * rings and highlights from plain values.
 */
#include "results/progress_summary_card.h"

#include "database/app_database.h"
#include "results/results_format.h"
#include "results/results_widgets.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/busy_indicator.h"
#include "ui/elided_label.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tavimo::results {

namespace {
using ui::colors::kBlue;
using ui::colors::kDeepPurple;
using ui::colors::kInk;
const QColor &kMuted = ui::colors::kGrey600;

// A caption label that wraps and narrows with its column.
QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

QWidget *statTile(const char *name, const QString &icon, const QColor &color, const QString &value, const QString &caption)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("statTile"));
    // QLabel is itself a QFrame, so the object name in the selector keeps this background off the
    // labels inside the tile.
    box->setStyleSheet(QStringLiteral("QFrame#statTile { background: %1; border-radius: 12px; }").arg(cssColor(tint(color, 0.08))));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 10, 10, 10);
    col->addWidget(circleBadge(color, 36, icon), 0, Qt::AlignLeft);
    auto *v = textLabel(value, 22, 800, kInk);
    v->setObjectName(QString::fromLatin1(name));
    col->addWidget(v);
    // The caption wraps in a narrow column rather than widening it.
    col->addWidget(wrapped(textLabel(caption, 12, 500, kMuted)));
    return box;
}

// The fill is a share from 0 to 1, while the text is passed separately, so the number shown is not
// limited by how far the ring can fill.
QWidget *ringWithCaption(const char *name, const QColor &color, double fill, const QString &text, const QString &caption)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto *ring = new SummaryRing(color, fill, text);
    ring->setObjectName(QString::fromLatin1(name));
    col->addWidget(ring, 0, Qt::AlignHCenter);
    auto *label = wrapped(textLabel(caption, 12, 500, kMuted));
    label->setAlignment(Qt::AlignHCenter);
    col->addWidget(label);
    return w;
}

QWidget *highlight(const char *name, const QString &icon, const QColor &color, const QString &caption, const QString &value)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(iconLabel(icon, color, 22), 0, Qt::AlignTop);
    head->addWidget(wrapped(textLabel(caption, 12, 600, color)), 1);
    col->addLayout(head);
    // The subject's name takes the highlight's whole width under its icon
    // and caption, so that a long word has room in a narrow column. A long
    // name keeps to two lines and shows that it was cut; a word too wide
    // for the line is set smaller before it is cut.
    auto *v = new ui::ElidedLabel(value, 2);
    v->setObjectName(QString::fromLatin1(name));
    // Starting from the label's own font keeps its family and changes just the size and weight.
    QFont font = v->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Bold);
    v->setFont(font);
    v->setSmallestPixelSize(10);
    v->setTextColor(kInk);
    col->addWidget(v);
    return w;
}
} // namespace

// Clamping lets callers pass a plain ratio: anything above 1 draws a full ring, and a negative one
// draws no arc.
SummaryRing::SummaryRing(const QColor &color, double fill, const QString &text, QWidget *parent)
    : QWidget(parent), m_color(color), m_fill(std::clamp(fill, 0.0, 1.0)), m_text(text)
{
}

void SummaryRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The largest square the widget holds, centred.
    const int side = qMin(width(), height());
    // A widget of 100 by 80 gives a side of 80, placed at x = 10 and y = 0.
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    // Half of the stroke falls outside its centre line, so an inset of 4 keeps the outer edge
    // within the square.
    const QRectF ring = QRectF(square).adjusted(4, 4, -4, -4); // stroke 8, drawn on the centre line
    p.setPen(QPen(tint(m_color, 0.1), 8));
    p.drawEllipse(ring);
    if (m_fill > 0) {
        p.setPen(QPen(m_color, 8, Qt::SolidLine, Qt::RoundCap));
        // Qt takes angles in 1/16 degree, counter-clockwise from 3 o'clock. The arc therefore
        // starts at 90 degrees, the top, and a negative span runs clockwise: a fill of 0.25 gives
        // -1440, a quarter turn.
        p.drawArc(ring, 90 * 16, -int(m_fill * 360 * 16));
    }
    QFont f = font();
    // The text shrinks with the ring but stays readable: at half of kSide the size would be about
    // 7, so the floor of 10 applies.
    f.setPixelSize(qMax(10, 15 * side / kSide));
    f.setBold(true);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(square, Qt::AlignCenter, m_text);
}

ProgressSummaryCard::ProgressSummaryCard(QWidget *parent) : QFrame(parent), m_views(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("progressSummaryCard"));
    setStyleSheet(QStringLiteral("QFrame#progressSummaryCard { background: white; border-radius: 16px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 30));
    setGraphicsEffect(shadow);
    // Drawn before the load starts, so that the card has a view while the query is running.
    redraw();
    // The returned task is dropped and the coroutine carries on by itself, which is why it has to
    // check that the card still exists.
    loadProgressSummary();
    // Passing this as the context ends the connection together with the card, so the lambda cannot
    // run on a destroyed one.
    connect(&db::AppDatabase::events(), &db::StoreEvents::storeReplaced, this, [this] { loadProgressSummary(); });
}

QCoro::Task<> ProgressSummaryCard::loadProgressSummary()
{
    // The card may be destroyed while the coroutine is suspended. The guarded pointer lives in the
    // coroutine's own frame and turns null in that case, so no member may be touched after the
    // wait until it has been checked.
    QPointer<ProgressSummaryCard> self(this);
    // The namespace is needed here: the bare name would find this method and call it again instead
    // of the function that reads the figures.
    const ProgressSummary summary = co_await results::loadProgressSummary();
    if (!self)
        co_return;
    m_summary = summary;
    // Nothing here sets the flag back to true for a later load, so a reload does not bring the
    // spinner back. A failed query also ends up here, with whatever figures were read before it.
    m_loading = false;
    redraw();
}

void ProgressSummaryCard::redraw()
{
    clearViews(m_views);
    if (m_loading) {
        m_views->addWidget(spinnerView(QStringLiteral("summaryLoading"), new ui::BusyIndicator(nullptr, 32, 3)));
        return;
    }
    m_views->addWidget(buildFigures());
}

// Builds the view from m_summary alone, without any query. The widget is returned without a
// parent, and redraw hands it to the stacked layout, which takes it over.
QWidget *ProgressSummaryCard::buildFigures()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("summaryView"));
    auto *col = new QVBoxLayout(view);
    // Narrow sides: in a 1024-wide window the dashboard's left-hand column
    // gives its room up to the right-hand one's promotion card.
    col->setContentsMargins(16, 20, 16, 20);
    col->setSpacing(14);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(ui::materialPixmap(QStringLiteral("analytics"), kDeepPurple, 22, 2.0));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(tint(kDeepPurple, 0.1))));
    head->addWidget(icon);
    // On one line wherever the column leaves room for it; in the narrowest
    // column the title's two words take two lines rather than widening it.
    head->addWidget(wrapped(textLabel(QStringLiteral("Your Progress"), 18, 700, kInk)), 1);
    col->addLayout(head);

    const ProgressSummary &s = m_summary;
    // Zero sessions also results when the session query fails, so that case shows the same notice
    // as an empty store.
    if (s.testsTaken < 1) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("summaryEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->addWidget(iconLabel(QStringLiteral("outlined/analytics"), ui::colors::kGrey400, 56), 0, Qt::AlignHCenter);
        auto *none = textLabel(QStringLiteral("No practice sessions yet"), 15, 700, kInk);
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        e->addWidget(none);
        auto *hint = textLabel(QStringLiteral("Complete a practice session to see your progress"), 13, 400, kMuted);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        e->addWidget(hint);
        col->addWidget(empty);
        // The stretch takes up spare height at the bottom and keeps the content at the top of the
        // card.
        col->addStretch();
        return view;
    }
    // Formatted once for both the tile and the ring, so the two show the same rounding: 66.666
    // reads 66.7% in each.
    const QString accuracy = formatFixed(s.averageAccuracy, 1) + QLatin1Char('%');
    auto *tiles = new QHBoxLayout;
    tiles->addWidget(statTile("testsTaken", QStringLiteral("quiz"), kBlue, QString::number(s.testsTaken),
                              QStringLiteral("Tests Taken")), 1);
    tiles->addWidget(statTile("averageAccuracy", QStringLiteral("check_circle"), kDeepPurple, accuracy,
                              QStringLiteral("Avg. Accuracy")), 1);
    col->addLayout(tiles);
    auto *rings = new QHBoxLayout;
    // The average runs from 0 to 100 and the ring expects a share, so 75 becomes 0.75, three
    // quarters of a turn.
    rings->addWidget(ringWithCaption("accuracyRing", kDeepPurple, s.averageAccuracy / 100.0, accuracy, QStringLiteral("Accuracy")), 1);
    // Twenty sessions fill this ring: 5 draw a quarter, while 30 give 1.5, which is clamped to a
    // full ring with the text still reading 30.
    rings->addWidget(ringWithCaption("testsRing", kBlue, s.testsTaken / 20.0, QString::number(s.testsTaken), QStringLiteral("Tests")), 1);
    col->addLayout(rings);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
    col->addWidget(divider);
    auto *highlights = new QHBoxLayout;
    // Both highlights have the same stretch and are aligned to the top, so their captions stay
    // level when one name takes two lines and the other one.
    highlights->addWidget(highlight("bestSubject", QStringLiteral("emoji_events"), ui::colors::kGreen, QStringLiteral("Best Subject"),
                                    s.bestSubject), 1, Qt::AlignTop);
    auto *line = new QFrame;
    line->setFixedSize(1, 40);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    highlights->addWidget(line, 0, Qt::AlignVCenter);
    // With a single answered subject, the best and the weakest come from the same row, so both
    // sides show the same name. Without any, both keep their default dash.
    highlights->addWidget(highlight("weakestSubject", QStringLiteral("trending_up"), ui::colors::kOrange, QStringLiteral("Needs Work"),
                                    s.weakestSubject), 1, Qt::AlignTop);
    col->addLayout(highlights);
    col->addStretch();
    return view;
}

} // namespace tavimo::results
