#pragma once

#include "platform/url_launcher.h"

#include <QList>

namespace tavimo::test {

// A launcher that answers as told, after an optional delay, and records what
// it was asked to open.
class FakeUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<LaunchAnswer> canLaunch(QUrl url) override;
    QCoro::Task<LaunchAnswer> launch(QUrl url) override;

    LaunchAnswer canAnswer{true, {}};
    LaunchAnswer launchAnswer{true, {}};
    int delayMs = 0;
    QList<QUrl> checked;
    QList<QUrl> opened;
};

} // namespace tavimo::test
