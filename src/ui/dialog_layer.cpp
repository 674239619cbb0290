#include "ui/dialog_layer.h"

#include "ui/focus_order.h"
#include "ui/keyboard_convention.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace tavimo::ui {

namespace {

// The room a card leaves to the window's edges, as on a phone.
constexpr int kSideMargin = 40;
constexpr int kTopMargin = 24;

// The open layers, oldest first, of every window.
QList<QPointer<DialogLayer>> &openLayers()
{
    static QList<QPointer<DialogLayer>> layers;
    return layers;
}

bool isHeldInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::FocusIn:
        return true;
    default:
        return false;
    }
}

// The widget an event is for: the widget itself, or the one that owns the
// shortcut being fired.
QWidget *widgetOf(QObject *watched)
{
    if (watched->isWidgetType())
        return static_cast<QWidget *>(watched);
    if (auto *shortcut = qobject_cast<QShortcut *>(watched))
        return qobject_cast<QWidget *>(shortcut->parent());
    if (auto *action = qobject_cast<QAction *>(watched)) {
        for (QObject *object : action->associatedObjects()) {
            if (auto *widget = qobject_cast<QWidget *>(object))
                return widget;
        }
    }
    return nullptr;
}

// Keeps every key and click from what lies beneath the top layer of its
// window. One filter on the application sees each event before any widget
// or shortcut of the page does, whichever way the keyboard came back to the
// window (a click on its title bar, the task bar, Alt+Tab).
class InputHold : public QObject {
public:
    static void follow()
    {
        static InputHold *hold = nullptr;
        if (!openLayers().isEmpty() && !hold) {
            hold = new InputHold;
            qApp->installEventFilter(hold);
        } else if (openLayers().isEmpty() && hold) {
            qApp->removeEventFilter(hold);
            delete hold;
            hold = nullptr;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isHeldInput(event->type()))
            return false;
        QWidget *target = widgetOf(watched);
        if (!target)
            return false;
        DialogLayer *top = DialogLayer::topIn(target->window());
        if (!top)
            return false;
        const bool inside = top == target || top->isAncestorOf(target);
        if (event->type() == QEvent::FocusIn) {
            // Something beneath took the keyboard: it goes back to the card.
            if (!inside)
                QMetaObject::invokeMethod(top, [top] { top->focusCard(); }, Qt::QueuedConnection);
            return false;
        }
        if (inside) {
            // Taken as a key for the card, so that no shortcut of the page
            // beneath fires while the dialog is up.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            return false;
        }
        if (event->type() == QEvent::KeyPress)
            top->focusCard();
        return true;
    }
};

// A menu or a list's popup left open over the page (the dialog came after
// an answer from the network) would keep the keyboard and the mouse, out of
// the hold's reach, and act on the page beneath: it goes, with any tooltip.
void closeWhatFloats()
{
    QToolTip::hideText();
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!popup->close() || QApplication::activePopupWidget() == popup)
            break;
    }
}

} // namespace

DialogCard::DialogCard(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

DialogCard::~DialogCard()
{
    // A card deleted before it ended still gives its waiting caller an answer.
    if (!m_finished) {
        m_finished = true;
        emit finished(m_answer);
    }
}

QSize DialogCard::sizeIn(const QSize &area) const
{
    const QSize room = (area - QSize(2 * kSideMargin, 2 * kTopMargin)).expandedTo(QSize(0, 0));
    const QSize hint = sizeHint().expandedTo(minimumSizeHint());
    const int width = std::min(std::clamp(hint.width(), minimumWidth(), maximumWidth()), room.width());
    const int wanted = hasHeightForWidth() ? heightForWidth(width) : hint.height();
    const int height = std::min(std::clamp(wanted, minimumHeight(), maximumHeight()), room.height());
    return {width, height};
}

void DialogCard::done(int answer)
{
    if (m_finished)
        return;
    m_finished = true;
    m_answer = answer;
    emit finished(answer);
}

void DialogCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, Qt::white);
}

DialogLayer::DialogLayer(QWidget *window, DialogCard *card)
    : QWidget(window), m_window(window), m_opener(FocusKeeper::keyboardHolder(window)), m_card(card)
{
    setObjectName(QStringLiteral("dialogLayer"));
    setFocusPolicy(Qt::StrongFocus);
    card->setParent(this);
    connect(card, &DialogCard::finished, this, &DialogLayer::finish);
    closeWhatFloats();
    openLayers().append(this);
    InputHold::follow();
    window->installEventFilter(this);
    // A card whose content grows or shrinks (a log that gains lines) is
    // placed again at its new size.
    card->installEventFilter(this);
    setGeometry(window->rect());
    show();
    raise();
    card->show();
    placeCard();
    focusCard();
}

DialogLayer::~DialogLayer()
{
    // The caller waiting for the answer hears of the ending before the card
    // goes, even when the window takes the layer with it.
    if (m_card) {
        disconnect(m_card, nullptr, this, nullptr);
        m_card->done(DialogCard::Rejected);
    }
    openLayers().removeAll(this);
    openLayers().removeAll(nullptr);
    InputHold::follow();
}

DialogLayer *DialogLayer::topIn(const QWidget *window)
{
    const auto &layers = openLayers();
    for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
        if (*it && (*it)->m_window == window && (*it)->m_card && !(*it)->m_card->isFinished())
            return *it;
    }
    return nullptr;
}

void DialogLayer::closeAllIn(const QWidget *window)
{
    while (DialogLayer *top = topIn(window)) {
        top->hide();
        top->m_card->done(DialogCard::Rejected);
    }
}

void DialogLayer::finish()
{
    openLayers().removeAll(this);
    InputHold::follow();
    const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    hide();
    if (hadFocus) {
        if (DialogLayer *below = m_window ? topIn(m_window) : nullptr)
            below->focusCard();
        else
            FocusKeeper::giveKeyboardBack(m_opener);
    }
    deleteLater();
}

bool DialogLayer::eventFilter(QObject *watched, QEvent *event)
{
    // A card being destroyed is only a QWidget by now: it is no longer taken
    // for the card, and `m_card` is not read while it goes.
    if (event->type() == QEvent::LayoutRequest && qobject_cast<DialogCard *>(watched)
        && qobject_cast<DialogCard *>(watched) == m_card) {
        QMetaObject::invokeMethod(this, &DialogLayer::placeCard, Qt::QueuedConnection);
        // A control that appears in a card that had none to offer (CLOSE
        // once a download has ended) takes the keyboard the layer held.
        if (hasFocus())
            QMetaObject::invokeMethod(this, &DialogLayer::focusCard, Qt::QueuedConnection);
    }
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            setGeometry(m_window->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A widget the window gains later must not cover the dialogs;
            // they keep their own order.
            QMetaObject::invokeMethod(
                this,
                [window = m_window] {
                    for (const QPointer<DialogLayer> &layer : openLayers()) {
                        if (layer && layer->m_window == window)
                            layer->raise();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool DialogLayer::focusNextPrevChild(bool next)
{
    // Tab goes round the card's own controls, never to the page beneath.
    FocusOrder::moveFocus(m_card, next);
    return true;
}

void DialogLayer::focusCard()
{
    if (!m_card || m_card->isFinished())
        return;
    // The first control of the card, as Tab would reach it; a box that is
    // only read is no place to start, and its ring would only cover lines.
    if (QWidget *control = FocusOrder::firstControl(m_card))
        control->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void DialogLayer::keyPressEvent(QKeyEvent *event)
{
    // Every key the card leaves stops here, so none goes to the window.
    event->accept();
    if (!m_card || (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier))
        return;
    if (event->key() == Qt::Key_Escape) {
        if (m_card->closesOnEscape())
            m_card->reject();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the button that has the keyboard or, from a single-
        // line field or a choice, the card's default button, as in a dialog.
        QAbstractButton *target = KeyboardConvention::enterTarget(QApplication::focusWidget());
        if (target && m_card->isAncestorOf(target) && target->isEnabled() && !event->isAutoRepeat())
            target->click();
    } else if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        focusNextPrevChild(event->key() == Qt::Key_Tab);
    }
}

void DialogLayer::mousePressEvent(QMouseEvent *event)
{
    // Presses on the dimmed area go no further down.
    event->accept();
    if (m_card && !m_card->geometry().contains(event->position().toPoint()) && m_card->closesOnOutsideClick())
        m_card->reject();
}

void DialogLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, kDimAlpha));
}

void DialogLayer::resizeEvent(QResizeEvent *event)
{
    placeCard();
    QWidget::resizeEvent(event);
}

void DialogLayer::placeCard()
{
    if (!m_card)
        return;
    const QSize size = m_card->sizeIn(this->size());
    m_card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void openDialog(QWidget *context, DialogCard *card)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window) {
        delete card;
        return;
    }
    new DialogLayer(window, card);
}

namespace {

// Resumes its caller from the event loop once the card has ended or gone,
// never inside the card's own ending.
class DialogAnswer {
public:
    explicit DialogAnswer(DialogCard *card) : m_card(card), m_answer(std::make_shared<int>(DialogCard::Rejected)) {}

    bool await_ready() const
    {
        if (m_card && m_card->isFinished())
            *m_answer = m_card->answer();
        return !m_card || m_card->isFinished();
    }
    void await_suspend(std::coroutine_handle<> caller) const
    {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [caller, resumed, answer = m_answer](int given) {
            if (*resumed)
                return;
            *resumed = true;
            *answer = given;
            QTimer::singleShot(0, qApp, [caller] { caller.resume(); });
        };
        QObject::connect(m_card, &DialogCard::finished, qApp, resume);
        QObject::connect(m_card, &QObject::destroyed, qApp, [resume] { resume(DialogCard::Rejected); });
    }
    int await_resume() const { return *m_answer; }

private:
    QPointer<DialogCard> m_card;
    std::shared_ptr<int> m_answer;
};

} // namespace

QCoro::Task<int> showDialog(QWidget *context, DialogCard *card)
{
    // Named, not a temporary: the compiler mishandles temporaries of class
    // type inside a coroutine's co_await.
    DialogAnswer waiting(card);
    openDialog(context, card);
    const int given = co_await waiting;
    co_return given;
}

} // namespace tavimo::ui
