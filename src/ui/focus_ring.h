#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>

class QWidget;

namespace tavimo::ui {

// The focus ring, drawn once by the theme for every control: while a control
// that Tab reaches has the keyboard, a dark line between two white ones goes
// round its edge (on a tab bar, round its current tab), never over its
// content, and within its edge only where a scrolled area or the window ends
// right there. A control focused by a click shows it from the next key on.
// Only the control that has the keyboard and the widgets up to the one the
// ring is drawn on are watched.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // Once per application; later calls do nothing.
    static void install();

    // Whether `widget` shows the ring when it has the keyboard: any control
    // that Tab reaches.
    static bool wantsRing(const QWidget *widget);
    // Whether the ring is drawn on `widget` now.
    static bool showsRing(const QWidget *widget);
    // What the ring marks on `widget`: all of it, or its current tab.
    static QRect ringRect(const QWidget *widget);
    // Whether `widget` got the keyboard from the mouse and no key has been
    // pressed since: it shows no ring yet.
    static bool focusedByMouse(const QWidget *widget);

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
    static Ring current();

    // The width of the ring's three lines together.
    static int width();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing() = default;
    void focusChanged(QWidget *old, QWidget *now);
    // The ring goes on top of the nearest window, scrolled area or dialog
    // card around the focused control, and follows it as it moves.
    void place();
    void syncWatch();

    QPointer<QWidget> m_focus;
    QList<QPointer<QWidget>> m_watched;
    QMetaObject::Connection m_tabs;
    QPointer<QWidget> m_ring;
    // Why the keyboard last moved, noted as it left the control before.
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
    bool m_reasonKnown = false;
    // The control the mouse gave the keyboard to; quiet until a key is pressed.
    QPointer<QWidget> m_clicked;
};

} // namespace tavimo::ui
