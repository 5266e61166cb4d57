#pragma once
// awaitTask: runs a task to its end in a local event loop (tests only: the application itself never
// nests loops) and gives its result, or rethrows what it threw. Fails the test's expectations with a
// std::runtime_error when the task has not finished within the time-out.
//
//   const ApiReply reply = awaitTask(ApiV1Service::getRequest("/me"));
//   QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(ApiV1Service::getRequest("/me")));
#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace support::detail {

template <class T> struct AwaitState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

// The state is shared so that a task finishing after a time-out writes into live memory.
template <class T>
[[nodiscard]] QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace support::detail

template <class T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto state = std::make_shared<support::detail::AwaitState<T>>();
    QEventLoop loop;
    state->loop = &loop;
    auto runner = support::detail::runInto<T>(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state->loop = nullptr;
    if (!state->done)
        throw std::runtime_error("awaitTask: the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}
