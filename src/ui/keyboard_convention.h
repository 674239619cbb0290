#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QPainter;
class QWidget;

namespace tavimo::ui {

// How every control of the application answers the keyboard, kept in one
// place instead of in each screen:
// - Enter (either key) presses the focused button, as Space does, on pages
//   and in dialog cards alike;
// - the control that has the keyboard shows the focus ring, drawn over the
//   control's own face whatever its style sheet draws. A control focused by
//   a click shows it from the next key on.
// Buttons take part by being buttons; any other widget that is pressed like
// one (a clickable card) sets the property `kFocusRingProperty` to true and
// answers Enter and Space itself.
class KeyboardConvention : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFocusRingProperty = "focusRing";

    // Once per application; later calls do nothing.
    static void install();

    // Whether `key` is one that presses a control: Space, or either Enter,
    // with no modifier but the keypad's.
    static bool isPressKey(const QKeyEvent *key);
    // Whether `key` is either Enter with no modifier but the keypad's.
    static bool isEnter(const QKeyEvent *key);

    // Whether `widget` shows the ring when it has the keyboard.
    static bool wantsRing(const QWidget *widget);
    // Whether the ring is drawn on `widget` now.
    static bool showsRing(const QWidget *widget);
    // The ring inside `widget`'s rectangle: a dark outer line that shows on
    // light faces and a white inner one that shows on dark and coloured faces.
    static void paintRing(QPainter &painter, const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardConvention() = default;

    // The control the mouse gave the keyboard to; quiet until a key is pressed.
    QPointer<QWidget> m_clicked;
};

} // namespace tavimo::ui
