#include "services/dio_interceptor.h"

#include "services/error_message.h"

#include <QDebug>

namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}
int &quietConflicts()
{
    static int held = 0;
    return held;
}
} // namespace

CustomInterceptor::QuietConflicts::QuietConflicts(bool quiet) : m_quiet(quiet)
{
    if (m_quiet)
        ++quietConflicts();
}

CustomInterceptor::QuietConflicts::~QuietConflicts()
{
    if (m_quiet)
        --quietConflicts();
}

void CustomInterceptor::setMessageSink(std::function<void(const QString &)> s) { sink() = std::move(s); }

void CustomInterceptor::onError(const RequestError &error)
{
    // Method, path, status and the backend's message only: bodies may carry credentials or the token.
    const auto *api = dynamic_cast<const ApiError *>(&error);
    if (!api) {
        qWarning().noquote() << "api:" << error.what();
        return;
    }
    const std::optional<QString> message = api->message();
    qWarning().noquote() << "api:" << api->method << api->path << api->status()
                         << (message ? QStringLiteral("\"%1\"").arg(*message)
                                     : QStringLiteral("(no message)"));
    if (!message || *message == silentMessage || (api->status() == 409 && quietConflicts() > 0))
        return;
    if (sink())
        sink()(*message);
    else
        showErrorMessage(*message);
}
