/*
 * Builds the two cards around downloading study materials: one asks before existing data is
 * replaced, the other shows the running download and its log. The first answers only through
 * accept and reject and starts nothing itself. The second is driven by showState, which takes the
 * whole list of lines each time, rebuilds the log and switches between the locked and the closable
 * state. Its constructor creates the log layout, scroll box and close button before it calls
 * showState, which uses all three. LogBox turns changes in the log into a new height for the card.
 */
#include "questions/study_materials_dialogs.h"

#include "ui/app_theme.h"
#include "ui/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavimo::questions {
namespace {

using namespace ui::colors;

// Shared look of the buttons on both cards; the object name lets a button be found from outside.
QPushButton *button(const QString &text, const QString &name, const QColor &background, const QColor &foreground,
                    QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    // The background is written with its alpha, because CANCEL passes Qt::transparent, which would
    // turn into solid black as a plain RGB name.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                    "padding: 8px 18px; font-weight: 600; }")
                         .arg(background.name(QColor::HexArgb), foreground.name()));
    return b;
}

// The box of the download's log: as tall as its lines, as far as the card
// leaves it room, then it scrolls. Its newest line stays in view while the
// learner has not scrolled back.
class LogBox : public QScrollArea {
public:
    // Least height of the log in pixels, used for both the preferred and the minimum size, so an
    // empty log still has its box.
    static constexpr int kMinimumHeight = 80;

    explicit LogBox(QWidget *parent) : QScrollArea(parent)
    {
        // When lines are added the range grows before the value moves, so the flag still tells
        // whether the end was in view. At 300 of 300, growth to 340 moves the value to 340; at 200
        // of 300 it stays at 200.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            if (m_followEnd)
                verticalScrollBar()->setValue(max);
        });
        // Scrolling back from the end stops the following, and returning to the end starts it
        // again.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this](int value) { m_followEnd = value >= verticalScrollBar()->maximum(); });
    }

    // The height follows the wrapped lines at the current width: with no frame, 30 pixels of lines
    // give 80 and 200 give 200. Before the box is visible its viewport has no settled width, so
    // the base hint's width stands in.
    QSize sizeHint() const override
    {
        const QSize base = QScrollArea::sizeHint();
        const QWidget *content = widget();
        if (!content || !content->layout())
            return base;
        const int width = std::max(1, (isVisible() ? viewport()->width() : base.width()) - 2 * frameWidth());
        QLayout *lines = content->layout();
        const int height = lines->hasHeightForWidth() ? lines->totalHeightForWidth(width) : lines->totalSizeHint().height();
        return {base.width(), std::max(kMinimumHeight, height + 2 * frameWidth())};
    }
    // Lets the card's layout squeeze the box below its preferred height once the card can grow no
    // further; the lines then scroll.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), kMinimumHeight}; }

protected:
    // QScrollArea installs itself as event filter on the widget given to setWidget, so no separate
    // installation is needed. The base class must still see the event, since it keeps the scroll
    // bars in step with the content.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Lines added or shown inside: the box asks the card for its new height.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Starts true so that the first lines to overflow the box already bring the newest one into
    // view.
    bool m_followEnd = true;
};

} // namespace

// Plain text format keeps tags in a message visible as typed instead of being read as rich text.
// Word wrap makes the height depend on the width, which LogBox::sizeHint relies on.
QLabel *plainLabel(const QString &text, const QString &name, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

ReplaceDataDialog::ReplaceDataDialog(const QString &current, QWidget *parent) : ui::DialogCard(parent)
{
    setObjectName(QStringLiteral("replaceDataDialog"));
    setMinimumWidth(420);
    setMaximumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(plainLabel(QStringLiteral("Replace Existing Data?"), QStringLiteral("replaceTitle"),
                            QStringLiteral("font-size: 20px; font-weight: 600; color: %1;").arg(kInk.name()), this));
    layout->addWidget(plainLabel(QStringLiteral("This will replace all your existing study materials with the latest "
                                           "version from the server."),
                            QStringLiteral("replaceText"), QStringLiteral("font-size: 14px; color: %1;").arg(kGrey700.name()),
                            this));
    // The download also empties the practice history; the learner should know
    // before agreeing, not find out afterwards.
    layout->addWidget(plainLabel(QStringLiteral("Your practice history (sessions and results) will be cleared too."),
                            QStringLiteral("replaceHistoryText"),
                            QStringLiteral("font-size: 14px; color: %1;").arg(kGrey700.name()), this));

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("replaceCurrentBox"));
    // The selector must match the object name set above. It keeps the border on the frame; without
    // it the labels inside would inherit the rule and draw borders of their own.
    box->setStyleSheet(QStringLiteral("#replaceCurrentBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(ui::rgba(kOrange, 0.1), ui::rgba(kOrange, 0.3)));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->addWidget(plainLabel(current, QStringLiteral("replaceCurrent"),
                               QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(kInk.name()), box));
    boxLayout->addWidget(plainLabel(QStringLiteral("This action cannot be undone."), QStringLiteral("replaceWarning"),
                               QStringLiteral("font-size: 12px; color: %1;").arg(kGrey700.name()), box));
    layout->addWidget(box);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = button(QStringLiteral("CANCEL"), QStringLiteral("replaceCancel"), Qt::transparent,
                                 kDeepPurple, this);
    QPushButton *download = button(QStringLiteral("DOWNLOAD"), QStringLiteral("replaceDownload"), kDeepPurple,
                                   Qt::white, this);
    // The caller learns the choice from the dialog's result.
    connect(cancel, &QPushButton::clicked, this, &ReplaceDataDialog::reject);
    connect(download, &QPushButton::clicked, this, &ReplaceDataDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(download);
    layout->addLayout(buttons);
}

DownloadProgressDialog::DownloadProgressDialog(QWidget *parent) : ui::DialogCard(parent)
{
    setObjectName(QStringLiteral("downloadProgressDialog"));
    // Stays off in both states, as showState switches only Escape and the close button.
    setClosesOnOutsideClick(false);
    setFixedWidth(460);
    // Up to this height the card grows with its log; past it the log scrolls.
    setMaximumHeight(kMaxHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("downloadBadge"));
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ui::materialPixmap(QStringLiteral("download"), kDeepPurple, 30, devicePixelRatioF()));
    // A radius of 28 is half of the 56 pixel side, which makes the badge a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 28px;").arg(ui::rgba(kDeepPurple, 0.1)));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    QLabel *title = plainLabel(QStringLiteral("Downloading Study Materials"), QStringLiteral("downloadTitle"),
                          QStringLiteral("font-size: 18px; font-weight: 600; color: %1;").arg(kInk.name()), this);
    // A wrapping label that is centred may take a narrower width and break the title in two.
    title->setWordWrap(false);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    // A range of 0 to 0 turns without end, drawn by Qt's own animation, so it
    // keeps moving as long as the window's thread is free.
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("downloadProgressBar"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    layout->addWidget(bar);

    auto *warning = new QFrame(this);
    warning->setObjectName(QStringLiteral("downloadWarning"));
    warning->setStyleSheet(QStringLiteral("#downloadWarning { background: %1; border-radius: 8px; }")
                               .arg(ui::rgba(kOrange, 0.1)));
    auto *warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(10, 8, 10, 8);
    auto *warningIcon = new QLabel(warning);
    warningIcon->setPixmap(ui::materialPixmap(QStringLiteral("warning"), kOrange, 20, devicePixelRatioF()));
    warningRow->addWidget(warningIcon);
    warningRow->addWidget(plainLabel(QStringLiteral("Please do not turn off your device or close the app"),
                                QStringLiteral("downloadWarningText"),
                                QStringLiteral("font-size: 12px; color: %1;").arg(kGrey900.name()), warning),
                          1);
    layout->addWidget(warning);

    auto *scroll = new LogBox(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("downloadLogScroll"));
    // Ties the lines' width to the viewport, so long messages wrap; with the horizontal bar off
    // they could not be reached otherwise.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lines = new QWidget(scroll);
    lines->setObjectName(QStringLiteral("downloadLog"));
    lines->setStyleSheet(QStringLiteral("#downloadLog { background: white; }"));
    m_lines = new QVBoxLayout(lines);
    // Room between the lines and the box's edge, where the focus ring runs.
    m_lines->setContentsMargins(6, 4, 6, 4);
    m_lines->setSpacing(4);
    // Keeps a short log at the top of the box. It must stay the last item, since showState clears
    // everything before it.
    m_lines->addStretch(1);
    scroll->setWidget(lines);
    layout->addWidget(scroll, 1);

    m_close = button(QStringLiteral("CLOSE"), QStringLiteral("downloadClose"), kDeepPurple, Qt::white, this);
    connect(m_close, &QPushButton::clicked, this, &DownloadProgressDialog::accept);
    layout->addWidget(m_close);
    // Comes last because it uses m_lines, m_scroll and m_close. The card starts with an empty log
    // and locked.
    showState({}, true);
}

// Picks the look from phrases in the message, case-sensitive, and the first match wins: "Download
// failed. Please try again" turns red, not bold orange. Rewording a message elsewhere can
// therefore change its colour.
DownloadProgressDialog::LineStyle DownloadProgressDialog::lineStyle(const QString &line)
{
    const auto has = [&line](const char *text) { return line.contains(QLatin1String(text)); };
    if (has("Database downloaded") || has("All study materials"))
        return {kGreen};
    if (has("Download failed") || has("Download error"))
        return {kRed};
    if (has("Subjects:") || has("Questions:"))
        return {kDeepPurple};
    if (has("Please try again") || has("You can retry"))
        return {kOrange, true};
    return {kGrey900};
}

// Replaces the log rather than adding to it, so a caller passes the earlier lines again along with
// the new ones.
void DownloadProgressDialog::showState(const QStringList &lines, bool downloading)
{
    // Stops at the stretch: three lines and the stretch count 4, so three items go. takeAt hands
    // over the item, and deleting a layout item leaves its widget alive, so both are deleted.
    while (m_lines->count() > 1) {
        QLayoutItem *item = m_lines->takeAt(0);
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const QString &line : lines) {
        const LineStyle style = lineStyle(line);
        // Counting row up from 0 keeps the order and puts each line before the stretch. The layout
        // moves the label from the card to the log widget, which then owns it.
        m_lines->insertWidget(row++, plainLabel(line, QStringLiteral("downloadLogLine"),
                                           QStringLiteral("font-size: 12px; color: %1; font-weight: %2;")
                                               .arg(style.colour.name(), style.bold ? QStringLiteral("700")
                                                                                     : QStringLiteral("400")),
                                           this));
    }
    // The card grows with its log, up to its highest.
    m_scroll->updateGeometry();
    // CLOSE appears only once the download is over, whether it succeeded or failed.
    m_close->setVisible(!downloading);
    // Leaving while the download runs would hide its outcome.
    setClosesOnEscape(!downloading);
}

} // namespace tavimo::questions
