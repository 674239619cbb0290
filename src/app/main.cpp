#include "app/app_root.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app/termination_signals.h"
#include "database/app_database.h"
#include "platform/logging.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

QPointer<tavimo::app::AppRoot> &rootWindow()
{
    static QPointer<tavimo::app::AppRoot> root;
    return root;
}

bool quitRequested = false;

QCoro::Task<void> startAndShow()
{
    co_await tavimo::app::runStartup();
    if (quitRequested)
        co_return;
    auto *root = new tavimo::app::AppRoot;
    rootWindow() = root;
    QObject::connect(root, &QObject::destroyed, qApp, &QCoreApplication::quit);
    root->showFirstTime();
    co_await tavimo::app::runAfterFirstWindow();
}

void bringToFront()
{
    tavimo::logLine(QStringLiteral("Another copy was started - bringing the window to the front"));
    // Before the window exists there is nothing to raise: it is shown in
    // front when start-up ends.
    if (tavimo::app::AppRoot *root = rootWindow())
        root->bringToFront();
}

void endTheApplication()
{
    tavimo::logLine(QStringLiteral("Termination requested - closing the window"));
    if (tavimo::app::AppRoot *root = rootWindow()) {
        root->close(); // the close button's way: database first, then the window
        return;
    }
    // Still starting: there is no window to close yet.
    quitRequested = true;
    tavimo::db::AppDatabase::shutDown();
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavimo"));
    QApplication::setOrganizationName(QStringLiteral("tavimo"));
    QApplication::setQuitOnLastWindowClosed(false);

    tavimo::app::SingleInstance instance(tavimo::db::AppDatabase::dataFolder());
    switch (instance.claim()) {
    case tavimo::app::SingleInstance::Claim::Run:
        break;
    case tavimo::app::SingleInstance::Claim::OtherCopyShown:
        return 0;
    case tavimo::app::SingleInstance::Claim::OtherCopyNotAnswering:
        // Ending without a word would look like a program that does not start.
        QMessageBox::warning(nullptr, QString::fromUtf8(tavimo::app::SingleInstance::kNotAnsweringTitle),
                             QString::fromUtf8(tavimo::app::SingleInstance::kNotAnsweringText));
        return 1;
    }
    QObject::connect(&instance, &tavimo::app::SingleInstance::showRequested, &app, &bringToFront);
    tavimo::app::TerminationSignals terminations;
    QObject::connect(&terminations, &tavimo::app::TerminationSignals::terminationRequested, &app, &endTheApplication);

    QTimer::singleShot(0, &app, [] { startAndShow(); });
    return app.exec();
}
