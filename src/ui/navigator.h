#pragma once

#include "ui/focus_keeper.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <functional>

namespace tavimo::ui {

// The one stack of screens of the application window. Screens are pushed as
// objects or by route name, and get the value they are popped with back
// through a callback. The navigator owns its screens and deletes them once
// they leave the stack.
//
// A new screen gets the keyboard itself, not its first control (most often
// Back): a stray key does nothing until the learner tabs on. A screen whose
// work has a first control hands the keyboard on to it in its focusInEvent.
// A screen shown again gets back the control that had the keyboard before.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    // Builds the screen of a route from its arguments; answers nullptr when the
    // arguments do not fit the route.
    using Builder = std::function<QWidget *(const QVariant &args)>;
    using Routes = QHash<QString, Builder>;
    // Called with the value the screen was popped with (invalid when none),
    // or when the screen was replaced.
    using Completion = std::function<void(const QVariant &result)>;

    explicit Navigator(QWidget *parent = nullptr);

    void setRoutes(Routes routes);
    bool hasRoute(const QString &name) const { return m_routes.contains(name); }

    void push(QWidget *screen, Completion onDone = {});
    // Fails (false) for an unknown route or arguments the route cannot use.
    bool pushNamed(const QString &name, const QVariant &args = {}, Completion onDone = {});
    // Puts a screen in place of the top one, which completes with `result`.
    void replace(QWidget *screen, const QVariant &result = {});
    bool replaceNamed(const QString &name, const QVariant &args = {});
    // Empties the stack and shows this screen alone.
    void replaceAll(QWidget *screen);
    bool replaceAllNamed(const QString &name, const QVariant &args = {});
    // Removes the top screen unless it is the last one.
    bool pop(const QVariant &result = {});

    bool canPop() const { return m_entries.size() > 1; }
    int depth() const { return int(m_entries.size()); }
    QWidget *top() const { return m_entries.isEmpty() ? nullptr : m_entries.last().screen.data(); }

    // The navigator that shows `widget`, or nullptr.
    static Navigator *of(const QWidget *widget);

signals:
    void topChanged(QWidget *screen);

protected:
    // Tab goes round the shown screen in reading order.
    bool focusNextPrevChild(bool next) override;

private:
    struct Entry {
        QPointer<QWidget> screen;
        Completion onDone;
        // The control that had the keyboard when a screen was opened over
        // this one: Back gives the keyboard back to it.
        FocusKeeper::Holder opener;
    };
    QWidget *build(const QString &name, const QVariant &args);
    void discard(Entry entry, const QVariant &result);
    void showTop(bool fresh);
    // Notes the control of the top screen that has the keyboard, as a
    // screen is opened over it.
    void noteOpener();

    Routes m_routes;
    QList<Entry> m_entries;
};

} // namespace tavimo::ui
