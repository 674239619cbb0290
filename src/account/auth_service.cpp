/*
 * Moves the access token between callers and the key store, and passes the online question on to
 * the connectivity check.
 */
#include "account/auth_service.h"

#include "account/connectivity.h"
#include "platform/key_store.h"

namespace tavimo::account {

QCoro::Task<Result<std::optional<QString>>> AuthService::getAccessToken()
{
    const KeyStoreRead read = co_await keyStore().read(QString::fromUtf8(kAccessTokenKey));
    // Tested before `found`, so that a store that could not be read is not taken for a missing
    // token.
    if (read.failed())
        co_return Failure{QString::fromUtf8("could not read the access token: ") + read.error, 0,
                          failureCause(read.trouble)};
    if (!read.found())
        co_return std::optional<QString>();
    co_return std::optional<QString>(read.value);
}

QCoro::Task<Status> AuthService::saveAccessToken(QString token)
{
    // Counted in UTF-16 units before the store is touched: 8192 passes, 8193 is refused and a
    // token stored earlier stays in place.
    if (token.size() > kMaxAccessTokenLength)
        co_return Failure{QString::fromUtf8("the access token is too long (%1 characters, at most %2); it was not stored")
                              .arg(token.size())
                              .arg(kMaxAccessTokenLength)};
    const KeyStoreWrite written = co_await keyStore().write(QString::fromUtf8(kAccessTokenKey), token);
    if (!written.ok)
        co_return Failure{QString::fromUtf8("could not store the access token: ") + written.error, 0,
                          failureCause(written.trouble)};
    co_return success();
}

QCoro::Task<Result<bool>> AuthService::isOnline()
{
    co_return co_await isConnected();
}

} // namespace tavimo::account
