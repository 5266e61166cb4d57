#include "services/kot_service.h"

#include "services/api_v1.h"
#include "services/service_util.h"

namespace {

[[nodiscard]] QCoro::Task<> create(Kot kot)
{
    Json body = Json::object();
    body["kotId"] = wire::text(kot.kotId);
    body["item"] = KOTService::lines(kot);
    co_await ApiV1Service::postRequest(QStringLiteral("/kot/new"), body);
}

[[nodiscard]] QCoro::Task<> update(Kot kot)
{
    Json body = Json::object();
    body["item"] = KOTService::lines(kot);
    co_await ApiV1Service::putRequest(QStringLiteral("/kot/") + svc::segment(kot.kotId), body);
}

[[nodiscard]] QCoro::Task<Kot> read(QString kotId)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/kot/")
                                                             + wire::pathSegment(kotId));
    co_return Kot::fromMap(svc::objectAt(reply.body, "kot"));
}

[[nodiscard]] QCoro::Task<QList<Json>> readLines(QString kotId)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/kot/")
                                                             + wire::pathSegment(kotId));
    const Json &ticket = svc::objectAt(reply.body, "kot");
    wire::requireObject(ticket, "KOT");
    const Json *items = wire::field(ticket, "item");
    co_return KOTService::linesSincePrint(items ? *items : Json());
}

// Adds two backend quantities, keeping whole numbers whole so the ticket prints them as the backend sent them;
// a sum with a fraction is rounded to quantity precision (0.1 + 0.2 prints 0.3).
Json addQuantities(const Json &a, const Json &b)
{
    if (a.is_number_integer() && b.is_number_integer())
        return a.get<qint64>() + b.get<qint64>();
    return wire::round4(a.get<double>() + b.get<double>());
}

} // namespace

const KOTService &KOTService::shared()
{
    static const KOTService instance;
    return instance;
}

Json KOTService::lines(const Kot &kot)
{
    Json list = Json::array();
    for (const Item &item : kot.item)
        list.push_back(item.toMap());
    return list;
}

QCoro::Task<Done> KOTService::createKot(Kot kot) const
{
    co_return co_await attempt(create(std::move(kot)), "Storing the KOT");
}

QCoro::Task<Done> KOTService::updateKot(Kot kot) const
{
    co_return co_await attempt(update(std::move(kot)), "Adding to the KOT");
}

QCoro::Task<Outcome<Kot>> KOTService::getKot(QString kotId) const
{
    co_return co_await attempt(read(std::move(kotId)), "Reading the KOT");
}

QCoro::Task<Outcome<QList<Json>>> KOTService::getKotLines(QString kotId) const
{
    co_return co_await attempt(readLines(std::move(kotId)), "Reading the KOT to print");
}

QList<Json> KOTService::linesSincePrint(const Json &items)
{
    if (!items.is_array())
        throw ReadError("\"item\": expected a list");
    QList<Json> lines;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        wire::requireObject(*it, "KOT item");
        const QString name = wire::readAsText(*it, "name");
        if (name == printedMarker)
            break;
        const Json *quantity = wire::field(*it, "quantity");
        if (!quantity || !quantity->is_number())
            throw ReadError("\"quantity\": expected a number");
        bool found = false;
        for (Json &line : lines) {
            if (wire::asText(line["name"]) == name) {
                line["qty"] = addQuantities(line["qty"], *quantity);
                found = true;
                break;
            }
        }
        if (!found)
            lines.append(Json{{"name", wire::text(name)}, {"qty", *quantity}});
    }
    // Changes that cancel out leave binary residue (0.9 + 0.2 - 1.1): judge the sum at quantity precision.
    lines.removeIf([](const Json &line) { return wire::round4(line.at("qty").get<double>()) <= 0; });
    return lines;
}
