#pragma once

#include "results_fixture.h"
#include "support/test_env.h"
#include "ui/navigator.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>

namespace tavimo::test {

// The text of the label named `name` under `root`, or "<missing name>".
QString text(QWidget *root, const char *name);

// Saves a picture of `w` into the folder named by RESULTS_SHOTS, when it is
// set, for a person to look at.
void shoot(QWidget *w, const QString &name);

// The set-up of the results screen tests: one environment and fixture for
// the program, and a fresh navigator, shown, for each test.
class ResultsScreenTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TestEnv> env;
    ResultsFixture f;
    std::unique_ptr<ui::Navigator> nav;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
};

} // namespace tavimo::test
