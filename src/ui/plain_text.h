#pragma once

#include <QString>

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

} // namespace tavimo::ui
