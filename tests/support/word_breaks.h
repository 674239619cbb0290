#pragma once

#include "ui/elided_label.h"

#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace tavimo::test {

// The words of a text as a reader meets them.
inline QStringList wordsOf(const QString &text)
{
    return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether `lines`, as laid out, keep every word of `text` whole: each line
// holds whole words, in order; only a last line that ends in "…" may end in
// the start of one.
inline bool keepsWordsWhole(const QString &text, const QStringList &lines)
{
    const QStringList words = wordsOf(text);
    qsizetype next = 0;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QString line = lines.at(l);
        const bool cut = line.endsWith(QChar(0x2026));
        if (cut)
            line.chop(1);
        const QStringList lineWords = wordsOf(line);
        for (qsizetype i = 0; i < lineWords.size(); ++i) {
            if (next >= words.size())
                return false;
            const bool partOfOne = cut && i == lineWords.size() - 1;
            if (partOfOne ? !words.at(next).startsWith(lineWords.at(i)) : words.at(next) != lineWords.at(i))
                return false;
            ++next;
        }
        if (cut)
            return l == lines.size() - 1;
    }
    return next == words.size();
}

// The texts under `root` that break or cut a word where the learner sees
// them: a line that ends inside a word and goes on with the rest of it, a
// word wider than its label's room, a cut text without its whole in the
// tooltip.
inline QStringList wordsBroken(const QWidget *root)
{
    QStringList trouble;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() < 2)
            continue;
        if (auto *elided = qobject_cast<const ui::ElidedLabel *>(w)) {
            const QStringList lines = elided->visibleLines();
            if (!keepsWordsWhole(elided->text(), lines))
                trouble << QStringLiteral("%1 breaks a word: %2").arg(w->objectName(), lines.join(QLatin1Char('/')));
            else if (!lines.isEmpty() && lines.last().endsWith(QChar(0x2026)) && elided->toolTip().isEmpty())
                trouble << QStringLiteral("%1 is cut without a tooltip: %2").arg(w->objectName(), lines.join(QLatin1Char('/')));
            continue;
        }
        auto *label = qobject_cast<const QLabel *>(w);
        if (!label || label->text().isEmpty())
            continue;
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QString shown = label->text();
        if (rich) {
            QTextDocument document;
            document.setHtml(shown);
            shown = document.toPlainText();
        }
        const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
        const QFontMetrics metrics(label->font());
        // A label on one line that is given less than it asks for is cut;
        // one that asks for less (it sets its type smaller) is not.
        const bool oneLine = !label->wordWrap();
        if (oneLine && label->width() >= label->minimumSizeHint().width())
            continue;
        const QStringList pieces = oneLine ? shown.split(QLatin1Char('\n')) : wordsOf(shown);
        for (const QString &piece : pieces) {
            if (metrics.horizontalAdvance(piece) > room) {
                trouble << QStringLiteral("%1 has no room for \"%2\" (%3 of %4)")
                               .arg(w->objectName().isEmpty() ? shown.left(30) : w->objectName(), piece.left(40))
                               .arg(metrics.horizontalAdvance(piece))
                               .arg(room);
                break;
            }
        }
    }
    return trouble;
}

} // namespace tavimo::test
