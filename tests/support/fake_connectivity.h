#pragma once

#include "account/connectivity.h"

namespace tavimo::test {

// A connectivity check that answers what the test sets, and can fail.
class FakeConnectivity final : public account::Connectivity {
    Q_OBJECT
public:
    QCoro::Task<Result<account::ConnectionKinds>> checkConnectivity() override;

    // Sets the kinds and reports them as a change, as the platform would.
    void report(const account::ConnectionKinds &newKinds);

    account::ConnectionKinds kinds{QStringLiteral("wifi")};
    // The next this many checks fail with `failure`.
    int failuresLeft = 0;
    QString failure = QStringLiteral("connectivity check unavailable");
    int checks = 0;
};

} // namespace tavimo::test
