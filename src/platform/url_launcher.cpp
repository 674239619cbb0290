#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace tavimo {
namespace {
std::shared_ptr<UrlLauncher> &installed()
{
    static std::shared_ptr<UrlLauncher> l = std::make_shared<SystemUrlLauncher>();
    return l;
}
} // namespace

QCoro::Task<LaunchAnswer> SystemUrlLauncher::canLaunch(QUrl url)
{
    const QString scheme = url.scheme().toLower();
    const bool known = scheme == QLatin1String("https") || scheme == QLatin1String("http")
        || scheme == QLatin1String("tel") || scheme == QLatin1String("mailto");
    co_return LaunchAnswer{url.isValid() && known, {}};
}

QCoro::Task<LaunchAnswer> SystemUrlLauncher::launch(QUrl url)
{
    // The desktop says no, without a reason, when it has no program for the
    // link (no browser, no mail program); that is a failure the caller must
    // hear of, or a tap would do nothing visible.
    if (QDesktopServices::openUrl(url))
        co_return LaunchAnswer{true, {}};
    co_return LaunchAnswer{false, QStringLiteral("no program on this computer opens ") + url.scheme()
                                      + QStringLiteral(" links")};
}

std::shared_ptr<UrlLauncher> urlLauncher()
{
    return installed();
}

void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher)
{
    installed() = launcher ? std::move(launcher) : std::make_shared<SystemUrlLauncher>();
}

} // namespace tavimo
