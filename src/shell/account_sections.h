#pragma once

#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace tavimo::shell {

// The parts of the account page that show what they are given.

QWidget *sectionDivider();
QLabel *sectionTitle(const QString &text);
// The column of one section of the account card, under its title if it has one.
QVBoxLayout *sectionColumn(QWidget *section, const QString &title);

// "Device Information": the selectable device id, named "deviceIdValue", and
// the "Active" badge.
QWidget *buildDeviceSection();
// "Your Statistics": four tiles whose values are named "statMemberSince",
// "statTestsTaken", "statAccuracy" and "statStreak".
QWidget *buildStatisticsSection();
// "Quick Actions": rating and About.
QWidget *buildQuickActions(std::function<void()> onRate, std::function<void()> onAbout);
// The red-bordered card that asks for the data's removal.
QWidget *buildRemovalCard(std::function<void()> onRequest);

} // namespace tavimo::shell
