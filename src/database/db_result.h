#pragma once

#include <QString>

#include <utility>

namespace tavimo::db {

// A failure of the database engine or of the service around it. `code` is the
// engine's extended result code, or 0 when the failure did not come from it.
struct DbError {
    int code = 0;
    QString message;
};

// A value or the failure that stands in its place. Callers must look at
// ok() before using value: failures travel as values, never as exceptions.
template <typename T>
class DbResult {
public:
    // A result that was never filled in counts as a failure.
    DbResult() : m_error{0, QStringLiteral("no result")} {}
    DbResult(T value) : m_value(std::move(value)), m_ok(true) {}
    DbResult(DbError error) : m_error(std::move(error)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const T &value() const & { return m_value; }
    T &value() & { return m_value; }
    T &&value() && { return std::move(m_value); }
    const T &operator*() const { return m_value; }
    const T *operator->() const { return &m_value; }
    const DbError &error() const { return m_error; }
    const QString &errorText() const { return m_error.message; }

private:
    T m_value{};
    DbError m_error;
    bool m_ok = false;
};

struct Done {};
using DbStatus = DbResult<Done>;
inline DbStatus dbOk() { return Done{}; }

} // namespace tavimo::db
