#pragma once
// awaitValue: awaitTask for a service call, giving the value it read. A failure throws std::runtime_error
// with the failure's text, so a test's setup that fails stops the test where it failed.
//
//   const QList<Product> found = awaitValue(SearchProductServices::shared().searchproduct("tea"));
#include "await_task.h"

#include "services/outcome.h"

#include <stdexcept>

template <class T> T awaitValue(QCoro::Task<Outcome<T>> task)
{
    Outcome<T> outcome = awaitTask(std::move(task));
    if (!outcome)
        throw std::runtime_error("the service call failed: " + outcome.failure().what.toStdString());
    return std::move(*outcome);
}
