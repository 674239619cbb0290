#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

namespace tavimo {

// An answer of the launcher: yes or no, or the error that stopped it.
struct LaunchAnswer {
    bool yes = false;
    QString error; // empty unless the launcher failed
};

// Opens links (web pages, telephone, e-mail, WhatsApp) in other applications.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual QCoro::Task<LaunchAnswer> canLaunch(QUrl url) = 0;
    virtual QCoro::Task<LaunchAnswer> launch(QUrl url) = 0;
};

// The desktop's handlers. The desktop cannot be asked whether a handler
// exists, so "can" means a well-formed link of a scheme the desktop serves,
// and a launch the desktop refuses answers with an error.
class SystemUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<LaunchAnswer> canLaunch(QUrl url) override;
    QCoro::Task<LaunchAnswer> launch(QUrl url) override;
};

// The process-wide launcher, shared: one replaced while an answer of it is
// awaited lives on until that answer is in, as long as the caller keeps the
// handle, named, over the wait.
std::shared_ptr<UrlLauncher> urlLauncher();
// Installs the process-wide launcher; nullptr restores the desktop's.
void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher);

} // namespace tavimo
