#include "app/app_root.h"
#include "app/startup.h"

#include <QApplication>
#include <QTimer>

namespace {

QCoro::Task<void> startAndShow()
{
    co_await tavimo::app::runStartup();
    auto *root = new tavimo::app::AppRoot;
    QObject::connect(root, &QObject::destroyed, qApp, &QCoreApplication::quit);
    root->show();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavimo"));
    QApplication::setOrganizationName(QStringLiteral("tavimo"));
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, &app, [] { startAndShow(); });
    return app.exec();
}
