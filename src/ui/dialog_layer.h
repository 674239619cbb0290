#pragma once

#include "ui/focus_keeper.h"

#include <QCoroTask>
#include <QWidget>
#include <QPointer>

namespace tavimo::ui {

// The card of one dialog: a white rounded box with the dialog's own content,
// shown on a `DialogLayer` inside the window. It ends once, with an answer:
// `accept`, `reject` or `done`; the layer then goes away with the card.
class DialogCard : public QWidget {
    Q_OBJECT
public:
    enum Answer { Rejected = 0, Accepted = 1 };
    // The rounding of the card's corners; a band across its top rounds its
    // own top corners by as much.
    static constexpr int kCornerRadius = 12;

    explicit DialogCard(QWidget *parent = nullptr);
    ~DialogCard() override;

    // Whether a click on the dimmed area beside the card, and Escape, reject
    // it. Both do unless a dialog says otherwise.
    void setClosesOnOutsideClick(bool closes) { m_outsideClick = closes; }
    void setClosesOnEscape(bool closes) { m_escape = closes; }
    bool closesOnOutsideClick() const { return m_outsideClick; }
    bool closesOnEscape() const { return m_escape; }

    bool isFinished() const { return m_finished; }
    int answer() const { return m_answer; }

    // The card's size in a layer of `area`: by default what its layout asks,
    // within the area less a margin all round.
    virtual QSize sizeIn(const QSize &area) const;

public slots:
    void accept() { done(Accepted); }
    // What Escape and a click beside the card do when the dialog allows it.
    void reject() { done(Rejected); }
    void done(int answer);

signals:
    // Sent once, when the dialog ends.
    void finished(int answer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_outsideClick = true;
    bool m_escape = true;
    bool m_finished = false;
    int m_answer = Rejected;
};

// The dimmed layer over the whole of a main window that carries one card.
// While it is up nothing beneath it hears a key or a click: the keyboard is
// inside the card, Tab goes round the card's own controls, and a shortcut of
// the page beneath does not fire. A dialog opened from a dialog gets a layer
// of its own over the first.
class DialogLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDimAlpha = 138;

    DialogLayer(QWidget *window, DialogCard *card);
    ~DialogLayer() override;

    DialogCard *card() const { return m_card; }

    // The layer on top in `window`, or nullptr.
    static DialogLayer *topIn(const QWidget *window);
    // Ends every dialog of `window` without an answer, whatever the dialogs
    // allow, top first: the window is going away.
    static void closeAllIn(const QWidget *window);

    // Gives the keyboard to the card's first control, passing over a log or
    // any other box that is only read; with nothing else, the layer keeps it
    // until a control appears.
    void focusCard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCard();
    void finish();

    QPointer<QWidget> m_window;
    // The control that had the keyboard when the dialog opened: it gets it
    // back when the dialog closes.
    FocusKeeper::Holder m_opener;
    QPointer<DialogCard> m_card;
};

// Shows `card` on a new layer over the main window that shows `context`
// (the top-level window of that widget). The layer owns the card and
// deletes both once the dialog has ended. Without a window the card is
// deleted unanswered.
void openDialog(QWidget *context, DialogCard *card);

// Opens `card` as `openDialog` does and waits for its answer; a dialog that
// goes away unanswered (its window closed) answers `DialogCard::Rejected`.
// The answer comes from the event loop, after the card has finished.
QCoro::Task<int> showDialog(QWidget *context, DialogCard *card);

} // namespace tavimo::ui
