#pragma once

#include <QCoroTask>
#include <QFrame>

class QLabel;

namespace tavimo::shell {

// The one-time message on the dashboard that the earlier practice history
// could not be opened and where it was kept. Hidden unless such a message
// waits; once shown it is gone from the database, and "Dismiss" hides it.
class HistoryNoticeBanner : public QFrame {
    Q_OBJECT
public:
    explicit HistoryNoticeBanner(QWidget *parent = nullptr);

    QCoro::Task<void> load();

private:
    QLabel *m_text;
};

} // namespace tavimo::shell
