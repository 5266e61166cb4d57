#pragma once
// Records when a route's push completes and with what, so a test can push, act, and then check the result.
#include <qcoro/qcorotask.h>

#include <any>
#include <memory>

struct RouteOutcome {
    bool done = false;
    std::any value;
};

inline QCoro::Task<> recordOutcome(QCoro::Task<std::any> task, std::shared_ptr<RouteOutcome> outcome)
{
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

// Starts the push (or dialog, or sheet) and returns the record its completion will fill in.
inline std::shared_ptr<RouteOutcome> track(QCoro::Task<std::any> task)
{
    auto outcome = std::make_shared<RouteOutcome>();
    auto running = recordOutcome(std::move(task), outcome);
    Q_UNUSED(running);
    return outcome;
}
