#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace tavimo::shell {

struct FaqItem {
    QString question;
    QString answer;
};

struct FaqSection {
    QString title;
    QString icon;
    QColor accent;
    QList<FaqItem> items;
};

// The frequent questions in the order the page shows them.
const QList<FaqSection> &faqSections();

} // namespace tavimo::shell
