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

// The product's name as the learner knows it.
inline constexpr const char *kProductName = "Tavimo CBT Prep App";

// The frequent questions in the order the page shows them.
const QList<FaqSection> &faqSections();

} // namespace tavimo::shell
