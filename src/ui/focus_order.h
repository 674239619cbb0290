#pragma once

#include <QList>

class QWidget;

namespace tavimo::ui {

// A container that builds its items only as they come into view (a long
// list, a grid of search results). Tab still goes through every item: it
// asks the container to build the next one when the keyboard gets there.
class LazyItems {
public:
    virtual ~LazyItems() = default;
    virtual int lazyItemCount() const = 0;
    // The item's widget while it is built and shown, else nullptr.
    virtual QWidget *shownLazyItem(int index) const = 0;
    // Builds and shows the item now, wherever the view stands, and keeps it
    // until released.
    virtual void buildLazyItem(int index) = 0;
    // The items built on request may go again as the view moves on.
    virtual void releaseLazyItems() {}
    // False for items that never hold a control (chat bubbles): Tab then
    // passes over the ones not built without building them.
    virtual bool lazyItemsHoldControls() const { return true; }
};

// The one order in which Tab goes round a screen, a dialog card or a panel:
// Back first where there is one, then the order a reader meets the
// controls, read from the layouts that place them. Within a row left to right, rows top to bottom, and where a row
// holds columns (a horizontal layout of vertical ones), each column read to
// its end before the next. Widgets placed by hand are read by position.
// Scroll areas are read as their pages, and stop Tab themselves only while
// they have something to scroll. A panel shown over its siblings (a
// widget that sets `kCoversProperty`) hides them from the order: only the
// panel is read there. The order is kept between key presses and read
// afresh only once widgets have come, gone, been shown, hidden, enabled,
// disabled or laid out again, so a press on a long screen costs no more
// than the move itself.
class FocusOrder {
public:
    // The controls inside `container` that Tab reaches, in reading order
    // (items not built yet are left out).
    static QList<QWidget *> readingOrder(const QWidget *container);

    // Moves the keyboard to the next (or previous) control of `container`,
    // round from the last to the first, building the lazily built items that
    // lie on the way, and scrolls it into view. False when `container` holds
    // no control.
    static bool moveFocus(QWidget *container, bool next);

    // The control a card or panel gives the keyboard to as it opens: its
    // first one, passing over a box that is only read; nullptr when there is
    // none.
    static QWidget *firstControl(const QWidget *container);

    // A scrolled box of text or content that the learner reads but does not
    // edit (a log, a page's scroll area): whether or not it has something to
    // scroll now, it is no place to start.
    static bool isReadOnlyBox(const QWidget *widget);

    // The screen, dialog card or panel whose controls the keyboard moves
    // among while `widget` has it.
    static QWidget *scopeOf(const QWidget *widget);

    // The control of `scope` nearest to `anchor` in reading order that Tab
    // reaches now, the next one first on a tie. `anchor` may be hidden or
    // disabled (the control that just lost the keyboard) or any widget
    // inside `scope`; never the scope itself. Nullptr when the scope holds no
    // control.
    static QWidget *nearestControl(QWidget *scope, const QWidget *anchor);

    // Scrolls every scroll area around `widget` so that it shows whole, with
    // room around it for the focus ring.
    static void scrollIntoView(QWidget *widget);

    // Leaves `widget` out of what makes the order be read again: it comes
    // and goes with the keyboard (the focus ring) and holds no control.
    static void ignoreForOrder(const QWidget *widget);

    // The name every screen gives the control that leads back.
    static constexpr const char *kBackName = "backButton";
    // Set to true on a panel shown over its siblings.
    static constexpr const char *kCoversProperty = "coversSiblings";

    // The room kept between a focused control and the edge of the view.
    static constexpr int kViewMargin = 12;
};

} // namespace tavimo::ui
