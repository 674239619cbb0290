#pragma once

#include "shell/home_data.h"

#include <QFrame>

class QLabel;

namespace tavimo::shell {

// One small green check mark and its label.
class CheckBulletRow : public QWidget {
    Q_OBJECT
public:
    explicit CheckBulletRow(const QString &label, QWidget *parent = nullptr);
};

// The entry to practice at the top of the dashboard's left column.
class CbtSimulatorCard : public QFrame {
    Q_OBJECT
public:
    explicit CbtSimulatorCard(QWidget *parent = nullptr);
};

// Opens the practice setup by its route name over the screen of `from`.
void openPracticeSetup(const QWidget *from);

// A study tip on a purple gradient; the title and text come from the
// dashboard's map when it holds them.
class StudyTipCard : public QFrame {
    Q_OBJECT
public:
    static constexpr const char *kDefaultTitle = "Active Recall Works Best";
    static constexpr const char *kDefaultDescription =
        "Test yourself instead of just reading notes. This improves long-term retention by 50%.";

    explicit StudyTipCard(HomeData data, QWidget *parent = nullptr);

private:
    HomeData m_data;
};

// The latest-updates column at the dashboard's right edge: heading, the
// latest posts in a scrolling area, and "View All News".
QWidget *buildNewsPanel();

// Opens the full blog list over the screen of `from`.
void openBlogFromNews(const QWidget *from);

} // namespace tavimo::shell
