#pragma once
// awaitOk: awaits a task that completes with an Outcome and gives its value; a failure throws a
// std::runtime_error naming it, so a test's seeding that did not reach the backend fails where it happened.
//
//   const int count = awaitOk(SalesService::shared().getNumberOfSales());
#include "await_task.h"

#include <stdexcept>
#include <utility>

template <class O> auto awaitOk(QCoro::Task<O> task)
{
    O outcome = awaitTask(std::move(task));
    if (!outcome.ok())
        throw std::runtime_error("the request failed: " + outcome.failure().what.toStdString());
    return std::move(*outcome);
}
