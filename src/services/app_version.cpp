#include "services/app_version.h"

#include "services/api_v1.h"

#include <QDebug>

namespace {

QString announcedVersion(const Json &body)
{
    if (!body.is_object())
        throw ReadError("the reply is not an object");
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object())
        throw ReadError("the reply holds no \"data\" object");
    const auto version = data->find("version");
    if (version == data->end() || !version->is_string())
        throw ReadError("the reply's \"data\" holds no \"version\" text");
    return QString::fromStdString(version->get<std::string>());
}

[[nodiscard]] QCoro::Task<std::optional<QString>> fetchVersion()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/version/latest/vantrel"));
    if (reply.status != 200) {
        qInfo().noquote() << "Failed to fetch latest version. Error " + QString::number(reply.status);
        co_return std::nullopt;
    }
    co_return announcedVersion(reply.body);
}

} // namespace

const VersionService &VersionService::shared()
{
    static const VersionService instance;
    return instance;
}

QCoro::Task<Outcome<std::optional<QString>>> VersionService::latestVersion() const
{
    co_return co_await attempt(fetchVersion(), "Fetching the latest version");
}
