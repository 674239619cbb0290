#pragma once

#include <QObject>

namespace tavimo::app {

// Turns SIGTERM and SIGINT into a Qt signal on the event loop, so that they
// end the application the way the window's close button does (database
// closed first) instead of killing it on the spot. A second such signal
// ends the process at once, for a copy that no longer responds.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();
};

} // namespace tavimo::app
