#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace tavimo::ui {

// How every control of the application answers the keys, kept in one
// place instead of in each screen:
// - Enter (either key) presses the focused button, as Space does, on pages
//   and in dialog cards alike;
// - a check box, a radio button or any other control that holds one of the
//   learner's choices changes with Space only: Enter there, as in a single-
//   line field, presses the default button (`QPushButton::setDefault`) of the
//   card or form around it, and does nothing where there is none.
// The ring that marks the control with the keyboard is `FocusRing`'s; where
// the keyboard goes when its control goes is `FocusKeeper`'s; the order Tab
// follows is `FocusOrder`'s. Only the control that has the keyboard and its
// window are watched, so the rest of the application's events pass by
// untouched.
// Buttons take part by being buttons; any other widget that is pressed like
// one (a clickable card) sets the property `kFocusRingProperty` to true and
// answers Enter and Space itself. A button that holds a choice (a chip that
// selects) sets `kChoiceProperty` to true.
class KeyboardConvention : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFocusRingProperty = "focusRing";
    static constexpr const char *kChoiceProperty = "choice";

    // Once per application, with the ring and the keeper of the keyboard's
    // place; later calls do nothing.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardConvention() = default;
    void focusChanged(QWidget *old, QWidget *now);
    bool keyPressed(QWidget *widget, QKeyEvent *key);
    void syncWatch();

    QPointer<QWidget> m_focus;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace tavimo::ui
