/*
 * Dims a dialog's parent window for as long as the non-modal dialog is shown. `showDismissible`
 * gives each dialog one keeper, which watches the dialog's own events: Show creates the barrier as
 * a child of the window under it, Hide deletes it. The keeper therefore has to be in place before
 * `show()` is called. The barrier in turn watches its window to stay as large as it.
 */
#include "ui/dismissible_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVariant>

namespace tavimo::ui {

namespace {

// The dimmed layer over the window under the dialog; a press on it rejects
// the dialog.
class Barrier : public QWidget {
public:
    Barrier(QWidget *window, QDialog *dialog) : QWidget(window), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("dialogBarrier"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.32);"));
        setGeometry(window->rect());
        // A child widget does not follow its parent's size by itself; the filter hears each resize
        // of the window.
        window->installEventFilter(this);
        // A child made after its parent became visible stays hidden until shown.
        show();
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // An accepted press stops here; an ignored one would go on to the window beneath.
        event->accept();
        if (m_dialog)
            m_dialog->reject();
    }

private:
    QPointer<QDialog> m_dialog;
};

// Lives with the dialog and keeps the barrier exactly while it is shown.
class BarrierKeeper : public QObject {
public:
    explicit BarrierKeeper(QDialog *dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }
    // The barrier belongs to the window, not to the keeper, so it is deleted by hand; if the
    // window went first, the pointer is already null and nothing happens.
    ~BarrierKeeper() override { delete m_barrier; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog) {
            // A Show that comes while a barrier is up adds no second one.
            if (event->type() == QEvent::Show && !m_barrier) {
                QWidget *parent = m_dialog->parentWidget();
                if (QWidget *under = parent ? parent->window() : nullptr)
                    m_barrier = new Barrier(under, m_dialog);
            } else if (event->type() == QEvent::Hide) {
                delete m_barrier;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog *m_dialog;
    QPointer<Barrier> m_barrier;
};

} // namespace

void showDismissible(QDialog *dialog)
{
    dialog->setWindowModality(Qt::NonModal);
    const char *kept = "tavimoBarrierKept";
    // The mark stays on the dialog, so showing it again reuses its keeper.
    if (!dialog->property(kept).toBool()) {
        new BarrierKeeper(dialog);
        dialog->setProperty(kept, true);
    }
    // show(), not open(): open() makes the dialog window-modal again.
    dialog->show();
}

} // namespace tavimo::ui
