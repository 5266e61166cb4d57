#include "widgets/pin_guard.h"

#include "services/detach.h"
#include "services/set_or_change_pin.h"
#include "widgets/pin_validation.h"

#include <QDebug>

#include <exception>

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
    try {
        const bool pinSet = co_await PinService().pinStatus();
        if (!pinSet)
            co_return true;
        if (!screen)
            co_return false;
        const std::optional<bool> answer = co_await PinValidation::showPinDialog(screen);
        co_return answer.value_or(false);
    } catch (const std::exception &e) {
        qWarning().noquote() << "The PIN lock could not be checked; the action is dropped:" << e.what();
        co_return false;
    }
}

void PinGuard::run(QWidget *screen, std::function<void()> action)
{
    detach(runWhenAllowed(QPointer<QWidget>(screen), std::move(action)), "The PIN guard");
}
