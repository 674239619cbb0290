#pragma once

#include <QString>

#include <utility>

namespace tavimo {

// A cause of failure that the user can do something about, where one is
// known: the start-up gate names it instead of blaming the connection.
enum class FailureCause { Unspecified, KeyStoreUnavailable, KeyStoreLocked, DataNotWritable, DiskFull };

// Why an operation failed. `message` is the text that goes into its log line;
// `code` is the database engine's extended result code when the failure came
// from the engine (it tells an unreadable file from other failures), else 0.
struct Failure {
    QString message;
    int code = 0;
    FailureCause cause = FailureCause::Unspecified;
};

// A value or the failure that stands in its place. Store, backend and
// platform calls answer these; a caller looks at ok() before the value,
// because failures travel as values, never as exceptions.
template <typename T>
class [[nodiscard]] Result {
public:
    // A result that was never filled in counts as a failure; the waiting
    // helpers need an empty value to start from.
    Result() : m_failure{QStringLiteral("no result")} {}
    Result(T value) : m_value(std::move(value)), m_ok(true) {}
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const T &value() const & { return m_value; }
    T &value() & { return m_value; }
    T &&value() && { return std::move(m_value); }
    const T &operator*() const { return m_value; }
    const T *operator->() const { return &m_value; }
    // The whole failure, to hand on unchanged to a caller of another type.
    const Failure &failure() const { return m_failure; }
    const QString &error() const { return m_failure.message; }
    int errorCode() const { return m_failure.code; }

private:
    T m_value{};
    Failure m_failure;
    bool m_ok = false;
};

// The answer of an operation that has no value to give back.
struct Done {};
using Status = Result<Done>;
inline Status success() { return Done{}; }

} // namespace tavimo
