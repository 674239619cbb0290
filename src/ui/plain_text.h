#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QStringView>

#include "ui/wrap_label.h"

namespace tavimo::ui {

// A tooltip that shows `text` as it is, tags and entities included: Qt reads
// any tooltip that looks like markup as HTML, so outside text (a group's
// name, a question's subject) is escaped and marked as rich text.
inline QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// A button or tab text that shows `text` as it is: buttons read a single "&"
// as the mark of a keyboard shortcut and hide it, so outside text ("Tips &
// Tricks") has each "&" doubled.
inline QString plainButtonText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// At most `length` UTF-16 units of an outside text, a longer one cut and
// ended in an ellipsis (never between the halves of a surrogate pair), so
// that a huge text cannot hold up the window while it is laid out.
inline QString cutToLength(QStringView text, qsizetype length)
{
    if (text.size() <= length)
        return text.toString();
    qsizetype end = qMax<qsizetype>(0, length);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end).toString() + QChar(0x2026);
}

// A label that shows outside text as text, in a pixel size, weight and
// colour given through font and palette rather than a style sheet: lists
// build such labels by the dozen, and a sheet on each costs a style object
// and a polish of its own.
// A caller that lets the text wrap gets a label that narrows with its column.
inline QLabel *plainTextLabel(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new WrapLabel(text, parent);
    label->setWordWrap(false);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Inside a button a label would otherwise draw in the button's text
    // colour, whatever its own palette says.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

} // namespace tavimo::ui
