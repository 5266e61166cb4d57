#include "services/detach.h"

#include <QDebug>

#include <exception>

namespace {
[[nodiscard]] QCoro::Task<> guarded(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << what << "failed with an unknown error";
    }
}

[[nodiscard]] QCoro::Task<> discardResult(QCoro::Task<std::any> task) { co_await std::move(task); }
} // namespace

void detach(QCoro::Task<> task, const char *what)
{
    // The guarded task is eagerly started and owns the inner one; dropping the handle lets it run on.
    auto t = guarded(std::move(task), what);
    Q_UNUSED(t);
}

void detach(QCoro::Task<std::any> task, const char *what) { detach(discardResult(std::move(task)), what); }
