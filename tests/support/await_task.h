#pragma once

#include <QCoroTask>

#include <optional>

namespace tavimo::test {

template <typename T>
QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T> *out)
{
    out->emplace(co_await std::move(task));
}

// Runs a task to its end in a local event loop and gives its result; unlike
// QCoro::waitFor it needs no default-constructible result.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor(storeResult(std::move(task), &out));
    return std::move(*out);
}

} // namespace tavimo::test
