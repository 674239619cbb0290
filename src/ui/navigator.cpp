/*
 * Keeps a list of entries (screen, completion, focus to restore) in step with the pages of the
 * stacked widget. A change edits m_entries, lets showTop display the last entry, place the focus
 * and emit topChanged, and only then discards what left. Completions therefore run with the new
 * top in place and may navigate again. The named variants build their screen first and leave the
 * stack alone if that fails.
 */
#include "ui/navigator.h"

#include "platform/logging.h"
#include "ui/focus_order.h"

#include <QApplication>

namespace tavimo::ui {

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
}

void Navigator::setRoutes(Routes routes)
{
    m_routes = std::move(routes);
}

QWidget *Navigator::build(const QString &name, const QVariant &args)
{
    const auto it = m_routes.constFind(name);
    if (it == m_routes.constEnd()) {
        logLine(QStringLiteral("Navigation failed: no route named ") + name);
        return nullptr;
    }
    QWidget *screen = (*it)(args);
    if (!screen)
        logLine(QStringLiteral("Navigation failed: route ") + name + QStringLiteral(" cannot be built from its arguments"));
    return screen;
}

void Navigator::push(QWidget *screen, Completion onDone)
{
    // Must come before the append, while the last entry is still the screen about to be covered.
    noteOpener();
    addWidget(screen);
    m_entries.append(Entry{screen, std::move(onDone), {}});
    showTop(true);
}

bool Navigator::pushNamed(const QString &name, const QVariant &args, Completion onDone)
{
    QWidget *screen = build(name, args);
    if (!screen)
        return false;
    push(screen, std::move(onDone));
    return true;
}

void Navigator::replace(QWidget *screen, const QVariant &result)
{
    if (m_entries.isEmpty()) {
        push(screen);
        return;
    }
    Entry old = m_entries.takeLast();
    addWidget(screen);
    // Entries below keep their noted opener: with A and B on the stack, replacing B by C and
    // popping C still returns the keyboard to A's control.
    m_entries.append(Entry{screen, {}, {}});
    showTop(true);
    discard(std::move(old), result);
}

bool Navigator::replaceNamed(const QString &name, const QVariant &args)
{
    QWidget *screen = build(name, args);
    if (!screen)
        return false;
    replace(screen);
    return true;
}

void Navigator::replaceAll(QWidget *screen)
{
    // Swapped out first, so depth() is 1 when topChanged is emitted, and a completion that pushes
    // does not disturb the loop ending the old screens from the top down.
    QList<Entry> old;
    old.swap(m_entries);
    addWidget(screen);
    m_entries.append(Entry{screen, {}, {}});
    showTop(true);
    while (!old.isEmpty())
        discard(old.takeLast(), {});
}

bool Navigator::replaceAllNamed(const QString &name, const QVariant &args)
{
    QWidget *screen = build(name, args);
    if (!screen)
        return false;
    replaceAll(screen);
    return true;
}

bool Navigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    Entry old = m_entries.takeLast();
    showTop(false);
    discard(std::move(old), result);
    return true;
}

void Navigator::noteOpener()
{
    QWidget *focused = QApplication::focusWidget();
    if (m_entries.isEmpty() || !focused || !m_entries.last().screen || !m_entries.last().screen->isAncestorOf(focused))
        return;
    m_entries.last().opener = FocusKeeper::keyboardHolder(window());
}

void Navigator::discard(Entry entry, const QVariant &result)
{
    // Null if the screen was deleted elsewhere; its completion still runs. Deletion waits for the
    // event loop, as the call may come from the screen's own handler.
    if (entry.screen) {
        removeWidget(entry.screen);
        entry.screen->hide();
        entry.screen->deleteLater();
    }
    if (entry.onDone)
        entry.onDone(result);
}

void Navigator::showTop(bool fresh)
{
    QWidget *screen = top();
    if (!screen)
        return;
    setCurrentWidget(screen);
    // Unless the keyboard is elsewhere in this window (a dialog's card keeps
    // it). A window not yet shown or not active keeps the choice for when it
    // gets the keyboard.
    QWidget *focused = QApplication::focusWidget();
    const bool ours = !focused || focused->window() != window() || focused == this || isAncestorOf(focused);
    if (ours) {
        // Back comes to the control that opened the screen above, or where
        // that control went while it was covered (its list built anew).
        const FocusKeeper::Holder opener = fresh ? FocusKeeper::Holder() : m_entries.last().opener;
        // Qt remembers the last focused child of a screen; it serves when no opener was noted.
        QWidget *before = fresh ? nullptr : screen->focusWidget();
        if (opener.control || opener.scope)
            FocusKeeper::giveKeyboardBack(opener);
        else if (before && before != screen && before->isVisibleTo(screen) && before->isEnabled())
            before->setFocus(Qt::OtherFocusReason);
        // Read again, since the attempts above may leave the focus outside the screen, which then
        // takes it itself.
        const QWidget *now = QApplication::focusWidget();
        if (fresh || !now || (now != screen && !screen->isAncestorOf(now)))
            screen->setFocus(Qt::OtherFocusReason);
    }
    emit topChanged(screen);
}

bool Navigator::focusNextPrevChild(bool next)
{
    if (QWidget *screen = currentWidget(); screen && FocusOrder::moveFocus(screen, next))
        return true;
    return QStackedWidget::focusNextPrevChild(next);
}

Navigator *Navigator::of(const QWidget *widget)
{
    // Starts at the parent, so a navigator passed in finds the one around it, not itself.
    for (QObject *o = widget ? widget->parent() : nullptr; o; o = o->parent()) {
        if (auto *navigator = qobject_cast<Navigator *>(o))
            return navigator;
    }
    return nullptr;
}

} // namespace tavimo::ui
