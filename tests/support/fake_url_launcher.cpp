/*
 * Records each URL before answering, so a test sees a canLaunch call while its delay still runs;
 * launch never waits.
 */
#include "support/fake_url_launcher.h"

#include <QCoroTimer>

namespace tavimo::test {

QCoro::Task<LaunchAnswer> FakeUrlLauncher::canLaunch(QUrl url)
{
    checked << url;
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    co_return canAnswer;
}

QCoro::Task<LaunchAnswer> FakeUrlLauncher::launch(QUrl url)
{
    opened << url;
    co_return launchAnswer;
}

} // namespace tavimo::test
