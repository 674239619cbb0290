#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QAbstractButton;
class QKeyEvent;
class QPainter;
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
// - the control that has the keyboard shows the focus ring, drawn over the
//   control's own face whatever its style sheet draws (on a tab bar, round
//   its current tab). A control focused by a click shows it from the next
//   key on.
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

    // Whether `widget` shows the ring when it has the keyboard.
    static bool wantsRing(const QWidget *widget);
    // Whether the ring is drawn on `widget` now.
    static bool showsRing(const QWidget *widget);
    // Where on `widget` the ring goes: all of it, or its current tab.
    static QRect ringRect(const QWidget *widget);
    // The ring inside `ringRect`: a dark outer line that shows on light faces
    // and a white inner one that shows on dark and coloured faces.
    static void paintRing(QPainter &painter, const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardConvention() = default;
    // A page's scroll area is covered by the page it scrolls: its ring is an
    // overlay above the page, there while the ring shows.
    static void syncScrollRing(QWidget *area);

    // The control the mouse gave the keyboard to; quiet until a key is pressed.
    QPointer<QWidget> m_clicked;
};

} // namespace tavimo::ui
