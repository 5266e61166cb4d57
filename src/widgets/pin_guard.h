#pragma once
// The PIN guard in front of sensitive actions: with no PIN set on the backend the action runs at once;
// with one, only after the PIN dialog has had it verified. A wrong PIN, a closed dialog or a failed request
// drops the action: nothing of it runs, and the user starts it again to retry.
//
//     PinGuard::run(this, [this] { openEditor(); });        // fire and forget from a click
//     if (co_await PinGuard::allowed(this)) ...              // from a coroutine that goes on itself
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>

class PinGuard {
public:
    // True when the action may run. The screen is where the dialog shows; a screen that has gone by the
    // time the dialog would show gives false.
    [[nodiscard]] static QCoro::Task<bool> allowed(QPointer<QWidget> screen);
    // Runs the action when allowed, and only while the screen is still there.
    static void run(QWidget *screen, std::function<void()> action);
};
