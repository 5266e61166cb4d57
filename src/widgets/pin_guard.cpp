#include "widgets/pin_guard.h"

#include "blocs/pin/pin_check_cubit.h"
#include "services/detach.h"
#include "widgets/pin_validation.h"

#include <QDebug>

namespace {

[[nodiscard]] QCoro::Task<> runWhenAllowed(QPointer<QWidget> screen, std::function<void()> action)
{
    const bool allowed = co_await PinGuard::allowed(screen);
    if (allowed && screen && action)
        action();
}

} // namespace

QCoro::Task<bool> PinGuard::allowed(QPointer<QWidget> screen)
{
    const PinCheckCubit pins;
    const Outcome<bool> pinSet = co_await pins.pinStatus();
    if (!pinSet) {
        qWarning().noquote() << "The PIN lock could not be checked; the action is dropped.";
        co_return false;
    }
    if (!*pinSet)
        co_return true;
    if (!screen)
        co_return false;
    const std::optional<bool> answer = co_await PinValidation::showPinDialog(screen);
    co_return answer.value_or(false);
}

void PinGuard::run(QWidget *screen, std::function<void()> action)
{
    detach(runWhenAllowed(QPointer<QWidget>(screen), std::move(action)), "The PIN guard");
}
