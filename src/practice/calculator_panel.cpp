/*
 * Builds the calculator's display and key grid and sizes the keys from the panel's width. The
 * position of a label in keyLabels fixes its row, its column and its object name. A click only
 * emits the label; the display stays as it is until the owner calls setDisplay. Each resize runs
 * fitWidth, and heightAtWidth repeats the same arithmetic without touching the keys, so the height
 * for a width can be asked beforehand.
 */
#include "practice/calculator_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tavimo::practice {
namespace {

constexpr int kSpacing = 6;

// Material palette entries marking each key's group.
QString keyBackground(const QString &label)
{
    if (label == u"=")
        return QStringLiteral("#4CAF50"); // green 500
    if (label == u"C")
        return QStringLiteral("#EF5350"); // red 400
    if (label == u"⌫")
        return QStringLiteral("#FF9800"); // orange 500
    if (label == u"÷" || label == u"×" || label == u"−" || label == u"+" || label == u"(" || label == u")")
        return QStringLiteral("#673AB7"); // deep purple 500
    if (label == u"log" || label == u"√" || label == u"%")
        return QStringLiteral("#1976D2"); // blue 700
    return QStringLiteral("#757575"); // grey 600
}

// These labels get 14 px type instead of the 20 px of the other keys.
bool isFunctionKey(const QString &label)
{
    return label == u"log" || label == u"√" || label == u"%";
}

} // namespace

const QStringList &CalculatorDialog::keyLabels()
{
    // The divide, times and minus signs here are not the ASCII operators. keyBackground and
    // calculator::applyKey compare with these exact texts, so a changed label has to change there
    // too.
    static const QStringList labels = {
        QStringLiteral("log"), QStringLiteral("√"), QStringLiteral("%"), QStringLiteral("C"), QStringLiteral("⌫"),
        QStringLiteral("7"),   QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("÷"), QStringLiteral("("),
        QStringLiteral("4"),   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("×"), QStringLiteral(")"),
        QStringLiteral("1"),   QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("−"), QStringLiteral("="),
        QStringLiteral("0"),   QStringLiteral("."), QString(),           QStringLiteral("+"), QString(),
    };
    return labels;
}

QString CalculatorDialog::keyObjectName(int index)
{
    // Runs parallel to keyLabels, empty cells included, so both lists must keep the same order and
    // length.
    static const QStringList names = {
        QStringLiteral("log"), QStringLiteral("sqrt"), QStringLiteral("percent"), QStringLiteral("clear"),
        QStringLiteral("backspace"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
        QStringLiteral("divide"), QStringLiteral("open"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
        QStringLiteral("times"), QStringLiteral("close"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("minus"), QStringLiteral("equals"), QStringLiteral("0"), QStringLiteral("point"), QString(),
        QStringLiteral("plus"), QString(),
    };
    return QStringLiteral("calcKey_") + names.value(index);
}

CalculatorDialog::CalculatorDialog(QWidget *parent) : QWidget(parent), m_display(new QLabel)
{
    setObjectName(QStringLiteral("calculatorDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_display->setObjectName(QStringLiteral("calculatorDisplay"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setMinimumHeight(48);
    m_display->setStyleSheet(QStringLiteral("background: #212121; color: white; border-radius: 8px; padding: 8px 12px;"
                                            "font-size: 22px;"));
    column->addWidget(m_display);

    auto *grid = new QGridLayout;
    m_grid = grid;
    grid->setSpacing(kSpacing);
    const QStringList &labels = keyLabels();
    for (int i = 0; i < labels.size(); ++i) {
        const QString label = labels.at(i);
        // The index still advances over a blank cell, so the keys after it keep their places:
        // plus, at 23, lands in row 4, column 3, right under minus.
        if (label.isEmpty())
            continue;
        auto *key = new QPushButton(label);
        key->setObjectName(keyObjectName(i));
        key->setFlat(true);
        // The width follows the column, while the height is left to fitWidth.
        key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        key->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                          "font-size: %2px; border: none; border-radius: 8px; padding: 0; }"
                                          "QPushButton:pressed { background: %3; }")
                               .arg(keyBackground(label))
                               .arg(isFunctionKey(label) ? 14 : 20)
                               .arg(QColor(keyBackground(label)).darker(120).name()));
        // The label is captured by value because the local one ends with this pass of the loop.
        connect(key, &QPushButton::clicked, this, [this, label] { emit keyPressed(label); });
        grid->addWidget(key, i / 5, i % 5);
        m_keys << key;
    }
    // Equal stretch keeps the five columns alike, which the division by five in fitWidth counts
    // on.
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, 1);
    // The buttons were made without a parent; they become children of this panel when the grid
    // joins its layout.
    column->addLayout(grid);
    setDisplay(QString());
}

void CalculatorDialog::setDisplay(const QString &text)
{
    // The "0" is for show only: the owner's text stays empty, so the first digit typed does not
    // follow a zero.
    m_display->setText(text.isEmpty() ? QStringLiteral("0") : text);
}

void CalculatorDialog::fitWidth(int width)
{
    // Square cells: a key is as tall as its column is wide.
    const QMargins m = layout()->contentsMargins();
    // Five columns have four gaps: at width 400 with margins of 12, (400 - 24 - 24) / 5 gives 70.
    // Very narrow panels stop at 24.
    const int cell = qMax(24, (width - m.left() - m.right() - 4 * kSpacing) / 5);
    for (QPushButton *key : std::as_const(m_keys))
        key->setFixedHeight(cell);
    // The grid keeps its row heights until told that the keys changed.
    m_grid->invalidate();
    layout()->invalidate();
}

int CalculatorDialog::heightAtWidth(int width) const
{
    const QMargins m = layout()->contentsMargins();
    // Must stay the same formula as in fitWidth, or the height given would not match the keys.
    const int cell = qMax(24, (width - m.left() - m.right() - 4 * kSpacing) / 5);
    const int display = qMax(m_display->minimumHeight(), m_display->sizeHint().height());
    // At width 400 with a display 48 high: 12 + 48 + 10 + 350 + 24 + 12 = 456.
    return m.top() + display + layout()->spacing() + 5 * cell + 4 * kSpacing + m.bottom();
}

void CalculatorDialog::resizeEvent(QResizeEvent *event)
{
    // Only the width goes in, so a change of height that follows from this gives the same key size
    // again.
    fitWidth(event->size().width());
    QWidget::resizeEvent(event);
}

} // namespace tavimo::practice
