#pragma once
// How tasks are run here.
// - A QCoro::Task starts at once and runs to its first suspension before the call returns; the Task object only
//   waits for the end. Every function returning one is [[nodiscard]]: await it, or hand it to detach() saying
//   why nobody waits. Dropping it would also drop whatever it throws.
// - A coroutine keeps its by-value parameters in its own frame, but a reference parameter points at the caller's
//   object, and a temporary bound to it dies at the end of the full expression that made the task. So
//   `co_await navigator->push(QStringLiteral("/x"), Args{...})` is safe (awaited inside that expression), while a
//   task kept or detached past it must not hold a temporary by reference. Coroutines take their parameters by
//   value (as Navigator::push does); a reference only to an object that outlives the task, such as a service.
// - A coroutine lambda captures nothing: the lambda object may be gone when the body resumes, so it takes what it
//   needs as parameters.
#include <qcoro/qcorotask.h>

#include <any>

// Starts a task without awaiting it; whatever it throws is caught and logged, never lost silently.
void detach(QCoro::Task<> task, const char *what);
// The same for a route or dialog whose result nobody reads.
void detach(QCoro::Task<std::any> task, const char *what);
