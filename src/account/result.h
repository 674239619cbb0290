#pragma once

#include <QString>

#include <utility>

namespace tavimo::account {

// Why an operation failed, as the text that goes into its log line.
struct Failure {
    QString message;
};

// A value or the failure that stands in its place. Backend, store and
// platform calls answer these; a caller looks at ok() before the value.
template <typename T>
class [[nodiscard]] Result {
public:
    // Only for the waiting helpers that need an empty value to start from.
    Result() : m_error(QStringLiteral("no result")) {}
    Result(T value) : m_value(std::move(value)), m_ok(true) {}
    Result(Failure failure) : m_error(std::move(failure.message)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const T &value() const & { return m_value; }
    T &value() & { return m_value; }
    T &&value() && { return std::move(m_value); }
    const T &operator*() const { return m_value; }
    const T *operator->() const { return &m_value; }
    const QString &error() const { return m_error; }

private:
    T m_value{};
    QString m_error;
    bool m_ok = false;
};

struct Done {};
using Status = Result<Done>;
inline Status success() { return Done{}; }

} // namespace tavimo::account
