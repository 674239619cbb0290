/*
 * Queues messages and shows them one at a time in a frame laid over the window that owns it.
 * show() appends to the queue and starts it only when nothing is on screen; from then on the
 * timer's end hides one message and calls showNext() for the next. m_showing tells the two states
 * apart, so it must be cleared before the queue goes on. The free function showSnackBar() finds
 * the host through the window of its context.
 */
#include "ui/snack_bar.h"

#include "ui/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tavimo::ui {

namespace {
constexpr int kIconSize = 20;
}

SnackBarHost::SnackBarHost(QWidget *window) : QFrame(window), m_icon(new QLabel(this)), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("snackBar"));
    // A message only tells; it floats over the foot of the screen, where the
    // screens keep their main buttons (SUBMIT among them), so every press
    // goes through it to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setObjectName(QStringLiteral("snackBarIcon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    // Messages often carry outside text (a server's error, a name).
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 1);
    m_icon->hide();
    m_timer.setSingleShot(true);
    // With an empty queue showNext() returns at once and the frame stays hidden, ready for the
    // next show().
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_showing = false;
        hide();
        showNext();
    });
    hide();
    window->installEventFilter(this);
}

void SnackBarHost::show(const QString &text, int durationMs, const QColor &background, const QString &icon,
                        int cornerRadius)
{
    m_queue.enqueue({text, durationMs, background, icon, cornerRadius});
    if (!m_showing)
        showNext();
}

QString SnackBarHost::currentText() const
{
    return m_showing ? m_label->text() : QString();
}

void SnackBarHost::showNext()
{
    if (m_queue.isEmpty())
        return;
    const Message message = m_queue.dequeue();
    m_showing = true;
    m_label->setText(message.text);
    m_icon->setVisible(!message.icon.isEmpty());
    m_icon->setProperty("materialIcon", message.icon);
    if (!message.icon.isEmpty())
        m_icon->setPixmap(materialPixmap(message.icon, Qt::white, kIconSize, devicePixelRatioF()));
    setStyleSheet(QStringLiteral("#snackBar { background: %1; border-radius: %2px; }"
                                 "#snackBarText { color: white; font-size: 14px; }")
                      .arg(message.background.name())
                      .arg(message.cornerRadius));
    // Text, icon and style are set before this, since the size that place() works out depends on
    // all three. The timer starts last, so a message's duration does not run while it waits in the
    // queue.
    place();
    QFrame::show();
    raise();
    m_timer.start(message.durationMs);
}

void SnackBarHost::place()
{
    const QWidget *window = parentWidget();
    // A window 1000 wide gives 560 and a left edge at 220; one 400 wide gives 352 and 24. The
    // floor of 120 also covers windows so narrow that the subtraction would give nothing usable.
    const int width = qMin(560, window->width() - 48);
    setFixedWidth(qMax(width, 120));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_showing)
        place();
    return QFrame::eventFilter(watched, event);
}

SnackBarHost *SnackBarHost::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Only direct children are searched, so a dialog, being a window of its own, does not find the
    // host of the window behind it.
    QWidget *window = widget->window();
    return window ? window->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void showSnackBar(const QWidget *context, const QString &text, int durationMs, const QColor &background,
                  const QString &icon, int cornerRadius)
{
    if (SnackBarHost *host = SnackBarHost::of(context))
        host->show(text, durationMs, background, icon, cornerRadius);
}

} // namespace tavimo::ui
