#include "results_screen_test.h"

#include <QDir>
#include <QLabel>

namespace tavimo::test {

QString text(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("RESULTS_SHOTS");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

void ResultsScreenTest::initTestCase()
{
    env = std::make_unique<TestEnv>();
    f = buildResultsFixture();
}

void ResultsScreenTest::init()
{
    nav = std::make_unique<ui::Navigator>();
    nav->push(new QWidget);
    nav->show();
}

void ResultsScreenTest::cleanup()
{
    nav.reset();
}

void ResultsScreenTest::cleanupTestCase()
{
    env.reset();
}

} // namespace tavimo::test
