#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace tavimo::ui {

class ElidedLabel;

// The bar across the top of a screen: the Back arrow, the title on one line
// (cut with an ellipsis) and the screen's actions at the end. Its parts keep
// the same names on every screen: "appBar", "backButton", "appBarTitle" and
// "appBarActions" for the actions' box. A white bar gets a thin grey line
// under it.
//
// Back and the actions take the keyboard only when the learner tabs to them,
// never from a click or as a screen opens, so that a stray Space or Enter
// never leaves a screen.
class AppBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    enum class Back { Shown, None };

    AppBar(const QString &title, const QColor &background, const QColor &foreground, Back back = Back::Shown,
           QWidget *parent = nullptr);

    // Null for a bar without Back.
    QToolButton *backButton() const { return m_back; }
    ElidedLabel *titleLabel() const { return m_title; }
    void setTitle(const QString &title);

    // A round icon button in the bar's colour, added after the other actions.
    QToolButton *addAction(const QString &objectName, const QString &icon, const QString &tooltip);
    // Any other widget among the actions (a counter, a spinner).
    void addActionWidget(QWidget *widget);
    // The actions' row, for a screen that redraws its actions.
    QHBoxLayout *actionRow() const { return m_actions; }

    // Puts `title` in place of the one-line title, for a screen whose title
    // is more than one text.
    void setTitleWidget(QWidget *title);
    // A widget across the bar's foot, under Back and the title (tabs); the bar
    // then grows by its height.
    void setFoot(QWidget *foot);

    // An icon button of an app bar, in `color`, not yet in any bar.
    static QToolButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip);

signals:
    void backClicked();

private:
    QColor m_foreground;
    QVBoxLayout *m_column;
    QHBoxLayout *m_row;
    QHBoxLayout *m_actions;
    QToolButton *m_back = nullptr;
    ElidedLabel *m_title;
    QWidget *m_titleWidget;
};

} // namespace tavimo::ui
