#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace tavimo::ui {

// How every control of the application answers the keyboard, kept in one
// place instead of in each screen:
// - Enter (either key) presses the focused button, as Space does, on pages
//   and in dialog cards alike;
// - a check box, a radio button or any other control that holds one of the
//   learner's choices changes with Space only: Enter there, as in a single-
//   line field, presses the default button (`QPushButton::setDefault`) of the
//   card or form around it, and does nothing where there is none;
// - every control that Tab reaches shows the focus ring while it has the
//   keyboard: a dark line between two white ones, drawn around the control's
//   edge (on a tab bar, round its current tab), never over its content,
//   and drawn within its edge only where a scrolled area or the window ends
//   right there. A control focused by a click shows it from the next key on;
// - a control disabled while it has the keyboard (a button that works for a
//   while) keeps it: the keyboard waits beside it, where no key acts, and
//   goes back to it once it is enabled again, unless the learner moved it.
// Only the control that has the keyboard and its window are watched, so
// the rest of the application's events pass by untouched.
// Buttons take part by being buttons; any other widget that is pressed like
// one (a clickable card) sets the property `kFocusRingProperty` to true and
// answers Enter and Space itself. A button that holds a choice (a chip that
// selects) sets `kChoiceProperty` to true.
class KeyboardConvention : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFocusRingProperty = "focusRing";
    static constexpr const char *kChoiceProperty = "choice";

    // Once per application; later calls do nothing.
    static void install();

    // Whether `key` is one that presses a control: Space, or either Enter,
    // with no modifier but the keypad's.
    static bool isPressKey(const QKeyEvent *key);
    // Whether `key` is either Enter with no modifier but the keypad's.
    static bool isEnter(const QKeyEvent *key);

    // Whether `widget` holds a choice that Space changes and Enter must not.
    static bool isChoice(const QWidget *widget);
    // The button Enter presses while `focus` has the keyboard: a button
    // itself; for anything else that leaves Enter alone, the default button
    // of the nearest card or form around it. Nullptr when Enter presses
    // nothing.
    static QAbstractButton *enterTarget(QWidget *focus);

    // The controls inside `container` that Tab reaches, in order.
    static QList<QWidget *> tabChain(const QWidget *container);
    // Moves the keyboard to the next (or previous) control of `chain`, round
    // from the last to the first; from outside it, to its first (or last).
    // False when `chain` is empty.
    static bool moveFocusAlong(const QList<QWidget *> &chain, bool next);
    // The same along the Tab chain of `container`.
    static bool moveFocusWithin(const QWidget *container, bool next);

    // Keeps the keyboard on the same control while `container`'s content is
    // built anew (a list item, a row of chips, an app bar's actions): called
    // before the old controls go, it gives the keyboard, once the new content
    // is shown, to the control of the same name and place among its
    // namesakes, instead of wherever the keyboard fell when the old one went.
    // Where a later build is the one that brings the control back (a spinner
    // standing in while a list reloads), it waits for that build.
    static void keepFocusThroughRebuild(QWidget *container);
    // Where in `container` the keyboard is, as a control's name and place
    // among its namesakes there, and whether it shows the ring; and the
    // keyboard given to that spot in a container built anew. A list that
    // builds an item again at once uses these directly.
    struct Spot {
        QString name;
        qsizetype place = -1;
        bool ring = false;
    };
    static Spot focusSpot(const QWidget *container);
    static bool focusSpotIn(QWidget *container, const Spot &spot);

    // Whether `widget` shows the ring when it has the keyboard: any control
    // that Tab reaches.
    static bool wantsRing(const QWidget *widget);
    // Whether the ring is drawn on `widget` now.
    static bool showsRing(const QWidget *widget);
    // What the ring marks on `widget`: all of it, or its current tab.
    static QRect ringRect(const QWidget *widget);

    // The ring as it stands, for a check that the learner sees it and that
    // it leaves the control's text clear. Rectangles are in the coordinates
    // of `widget`, the control it marks; the ring's lines fill `band()`, the
    // space between `outer` and `inner`, and `inner` holds `ringRect` whole
    // unless a scrolled area or the window ends beside the control.
    // `drawn` is true once the ring has been painted where it now stands.
    // Nothing is marked (a null `widget`) while no control shows the ring.
    struct Ring {
        QPointer<QWidget> widget;
        QRect outer;
        QRect inner;
        bool drawn = false;
        QRegion band() const;
    };
    static Ring focusRing();

    // Who the keyboard belongs to in a window, and whether it shows the
    // ring there: the control the keyboard waits for (disabled while it
    // works), else the focus widget. A dialog notes it as it opens and gives
    // the keyboard back to it as it closes; a disabled control gets it once
    // it is enabled again.
    struct Holder {
        QPointer<QWidget> control;
        bool ring = false;
    };
    static Holder keyboardHolder(const QWidget *window);
    static void giveKeyboardBack(const Holder &holder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardConvention() = default;
    void focusChanged(QWidget *old, QWidget *now);
    bool keyPressed(QWidget *widget, QKeyEvent *key);
    // The ring goes on top of the nearest window, scrolled area or dialog
    // card around the focused control, and follows it as it moves.
    void placeRing();
    // Watches what the ring and the keys need, and nothing else.
    void syncWatch();
    // The keyboard fell from `control` as it was disabled: it waits for it.
    void waitFor(QWidget *control, bool ring);
    void parkBeside(QWidget *control);
    void stopWaiting();

    QPointer<QWidget> m_focus;
    QList<QPointer<QWidget>> m_watched;
    QMetaObject::Connection m_tabs;
    QPointer<QWidget> m_ring;
    // Why the keyboard last moved, noted as it left the control before.
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
    bool m_reasonKnown = false;
    // The control the mouse gave the keyboard to; quiet until a key is pressed.
    QPointer<QWidget> m_clicked;
    // A disabled control the keyboard waits for, and where it waits.
    QPointer<QWidget> m_waitingFor;
    QPointer<QWidget> m_waitingOn;
    bool m_waitingRing = false;
};

} // namespace tavimo::ui
