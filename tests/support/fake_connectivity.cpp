#include "support/fake_connectivity.h"

namespace tavimo::test {

QCoro::Task<Result<account::ConnectionKinds>> FakeConnectivity::checkConnectivity()
{
    ++checks;
    if (failuresLeft > 0) {
        --failuresLeft;
        co_return Failure{failure};
    }
    // QCoro moves from whatever co_return names, members included: copy.
    co_return account::ConnectionKinds(kinds);
}

void FakeConnectivity::report(const account::ConnectionKinds &newKinds)
{
    kinds = newKinds;
    emit connectivityChanged(newKinds);
}

} // namespace tavimo::test
