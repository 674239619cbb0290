#pragma once

#include "community_world.h"

#include <QObject>

#include <memory>

namespace tavimo::test {

// The set-up every community test shares: a fresh CommunityWorld per test.
class CommunityTestCase : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<CommunityWorld> w;

private slots:
    void init() { w = std::make_unique<CommunityWorld>(); }
    void cleanup() { w.reset(); }
};

} // namespace tavimo::test
