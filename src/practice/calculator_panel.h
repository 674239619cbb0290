#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavimo::practice {

// The on-screen calculator of the question screen: a one-line display over
// 25 keys. It shows the text it is given and reports each key; the question
// screen keeps the display text and applies the keys (calculator.h).
class CalculatorDialog : public QWidget {
    Q_OBJECT
public:
    // The key labels, five to a row; an empty label is a blank cell.
    static const QStringList &keyLabels();
    // objectName of the button of a key, as in "calcKey_7".
    static QString keyObjectName(int index);

    explicit CalculatorDialog(QWidget *parent = nullptr);
    void setDisplay(const QString &text);
    // Makes the keys square for a panel of this width.
    void fitWidth(int width);
    // The panel's height at this width: display and five rows of square keys.
    int heightAtWidth(int width) const;

signals:
    void keyPressed(const QString &label);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_display;
    QList<QPushButton *> m_keys;
    QLayout *m_grid = nullptr;
};

} // namespace tavimo::practice
