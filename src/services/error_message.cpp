#include "services/error_message.h"

namespace {
std::function<void(const QString &)> &installed()
{
    static std::function<void(const QString &)> sink;
    return sink;
}
} // namespace

void setErrorMessageSink(std::function<void(const QString &)> sink) { installed() = std::move(sink); }

void showErrorMessage(const QString &message)
{
    if (installed())
        installed()(message);
}
