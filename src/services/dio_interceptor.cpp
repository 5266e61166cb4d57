#include "services/dio_interceptor.h"

#include "services/global.h"
#include "services/locator.h"

#include <QDebug>

namespace {
std::function<void(const QString &)> &sink() {
    static std::function<void(const QString &)> s;
    return s;
}
} // namespace

void CustomInterceptor::setMessageSink(std::function<void(const QString &)> s) { sink() = std::move(s); }

void CustomInterceptor::onError(const RequestError &error) {
    // Method, path, status and the backend's message only: bodies may carry credentials or the token.
    const auto *api = dynamic_cast<const ApiError *>(&error);
    if (!api) {
        qWarning().noquote() << "api:" << error.what();
        return;
    }
    const std::optional<QString> message = api->message();
    qWarning().noquote() << "api:" << api->method << api->path << api->status()
                         << (message ? QStringLiteral("\"%1\"").arg(*message) : QStringLiteral("(no message)"));
    if (!message || *message == silentMessage)
        return;
    if (sink())
        sink()(*message);
    else if (locator().isRegistered<GlobalServices>())
        globalServices().errorSnackBar(*message);
}
