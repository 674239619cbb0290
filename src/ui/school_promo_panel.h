#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QScrollArea>

namespace tavimo::ui {

// The maker's school-management advertisement beside many screens: three
// cards in a column that scrolls on its own.
class SchoolPromoPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit SchoolPromoPanel(QWidget *host, QWidget *parent = nullptr);
};

// The product card alone, full width, for the home dashboard's column.
class CompactSchoolPromoPanel : public QFrame {
    Q_OBJECT
public:
    explicit CompactSchoolPromoPanel(QWidget *host, QWidget *parent = nullptr);
};

// One numbered feature line of the product card.
QWidget *buildPromoFeatureRow(int number, const QString &text);

// Opens the demo-request page in the browser; when that cannot be done, tells
// the learner on `host`, if the host is still on screen by then.
QCoro::Task<void> openDemoRequest(QWidget *host);

} // namespace tavimo::ui
