#include "results_screen_test.h"

#include "ui/elided_label.h"

#include <QDir>
#include <QLabel>

namespace tavimo::test {

QString text(QWidget *root, const char *name)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto *label = root->findChild<QLabel *>(objectName))
        return label->text();
    if (auto *elided = root->findChild<ui::ElidedLabel *>(objectName))
        return elided->text();
    return QStringLiteral("<missing %1>").arg(objectName);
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
