#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace tavimo::ui {

// The one owner of the keyboard's place. Whenever the control that has the
// keyboard goes (hidden, deleted, taken out of its screen) or is built
// anew, the keyboard goes to the same control of the new build, else to
// the nearest visible, enabled control in reading order within the same
// screen, dialog card or panel: never to the screen itself, never to a
// control a panel covers. A control disabled while it has the keyboard (a
// button that works for a while) keeps it: the keyboard waits beside it,
// where no key acts, and goes back to it once it is enabled again, unless
// the learner moved it. Every move the program makes shows the control
// whole, scrolled into view.
class FocusKeeper : public QObject {
    Q_OBJECT
public:
    // Once per application; later calls do nothing.
    static void install();

    // Where in `container` the keyboard is, as a control's name and place
    // among its namesakes there, and whether it shows the ring; and the
    // keyboard given to that spot in a container built anew: to the control
    // itself, or, where the new one cannot take it (disabled), to the
    // nearest one that can. False when the new build has no such control.
    struct Spot {
        QString name;
        qsizetype place = -1;
        bool ring = false;
    };
    static Spot focusSpot(const QWidget *container);
    static bool focusSpotIn(QWidget *container, const Spot &spot);

    // Keeps the keyboard on the same control while `container`'s content is
    // built anew (a list item, a row of chips, an app bar's actions): called
    // before the old controls go, it gives the keyboard, once the new content
    // is shown, to the control of the same name and place among its
    // namesakes. Where a later build is the one that brings the control back
    // (a spinner standing in while a list reloads), it waits for that build.
    static void keepFocusThroughRebuild(QWidget *container);

    // Who the keyboard belongs to in a window, and whether it shows the
    // ring there: the control the keyboard waits for (disabled while it
    // works), else the focus widget. A dialog or a screen opened over
    // another notes it as it opens and gives the keyboard back to it as it
    // closes; a disabled control gets it once it is enabled again. Where
    // the control went meanwhile (its list was built anew), the keyboard
    // goes to the control of the same name and place, else the nearest one.
    struct Holder {
        QPointer<QWidget> control;
        bool ring = false;
        QPointer<QWidget> scope;
        Spot spot;
    };
    static Holder keyboardHolder(const QWidget *window);
    static void giveKeyboardBack(const Holder &holder);

    // Whether `widget` is where the keyboard waits for a busy control.
    static bool isWaitingSpot(const QWidget *widget);
    // The busy control the keyboard waits for beside `spot`, if any.
    static QWidget *waitingFor(const QWidget *spot);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusKeeper() = default;
    void focusChanged(QWidget *old, QWidget *now);
    void syncWatch();
    // The keyboard fell from `control` as it was disabled: it waits for it.
    void waitFor(QWidget *control, bool ring);
    void parkBeside(QWidget *control);
    void stopWaiting();

    // Where the keyboard is, noted as it arrives: enough to find its place
    // again once the control has gone.
    struct Place {
        QPointer<QWidget> control;
        QPointer<QWidget> scope;
        QList<QPointer<QWidget>> around;
        Spot spot;
    };
    struct Loss {
        Place place;
        QPointer<QWidget> fellTo;
        bool ring = true;
    };
    void settle(const Loss &loss);

    Place m_place;
    // The loss waiting to be settled, if any.
    std::optional<Loss> m_loss;
    QPointer<QWidget> m_focus;
    QList<QPointer<QWidget>> m_watched;
    // A disabled control the keyboard waits for, and where it waits.
    QPointer<QWidget> m_waitingFor;
    QPointer<QWidget> m_waitingOn;
    bool m_waitingRing = false;
    bool m_lastRing = true;
};

} // namespace tavimo::ui
