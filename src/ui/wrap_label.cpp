/*
 * Measures the longest word of the text to give a wrapped label a smaller minimum width than
 * QLabel's own, leaving the height as QLabel reports it.
 */
#include "ui/wrap_label.h"

#include <QRegularExpression>

namespace tavimo::ui {

WrapLabel::WrapLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

QSize WrapLabel::minimumSizeHint() const
{
    const QSize wrapped = QLabel::minimumSizeHint();
    if (!wordWrap())
        return wrapped;
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    const QString shown = rich ? QString(text()).remove(tag) : text();
    int longest = 0;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString &word : shown.split(space, Qt::SkipEmptyParts))
        longest = qMax(longest, fontMetrics().horizontalAdvance(word));
    const QMargins margins = contentsMargins();
    // An unset indent is -1, hence the floor of 0. Without margins extra is 2: a longest word of
    // 90 gives 92, one of 300 gives 162, unless QLabel's own width is smaller.
    const int extra = margins.left() + margins.right() + 2 * margin() + qMax(0, indent()) + 2;
    const int width = qMin(qMin(longest, kLongestKeptWord) + extra, wrapped.width());
    return {width, wrapped.height()};
}

} // namespace tavimo::ui
