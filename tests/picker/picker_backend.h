#pragma once
// A scripted backend for the product picker: a catalogue of numbered products served 20 a page, the keyword
// search, the expiring products of user "u1", the PIN status and the product deletion, each of which a test can
// make fail or slow.
#include "models/wire.h"

#include "scripted_responder.h"

#include <QUrlQuery>

#include <functional>
#include <optional>

struct CatalogueItem {
    QString id;
    QString name;
    double stock = 10;
    bool gst = true;
};

inline Json productJson(const CatalogueItem &item)
{
    Json p = {{"_id", item.id.toStdString()},
              {"name", item.name.toStdString()},
              {"sellingPrice", 118},
              {"purchasePrice", 90},
              {"quantity", item.stock},
              {"user", "u1"},
              {"createdAt", "2024-03-05T10:00:00.000Z"},
              {"__v", 0}};
    if (item.gst) {
        p["GSTRate"] = "18";
        p["baseSellingPrice"] = "100.00";
        p["saleIGST"] = "18.00";
        p["saleCGST"] = "9.00";
        p["saleSGST"] = "9.00";
    }
    return p;
}

inline QList<CatalogueItem> numberedCatalogue(int count)
{
    QList<CatalogueItem> items;
    for (int i = 1; i <= count; ++i)
        items.append({QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Product %1").arg(i), 10.0});
    return items;
}

struct PickerBackend {
    ScriptedResponder responder;
    QList<CatalogueItem> catalogue;
    QList<CatalogueItem> expiring;
    bool pinSet = false;
    // Per-request overrides: return a reply to answer instead of the catalogue.
    std::function<std::optional<ScriptedReply>(const ScriptedRequest &)> fault;

    PickerBackend()
    {
        responder.setHandler([this](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (fault)
                if (auto reply = fault(r))
                    return reply;
            const QByteArray path = r.path();
            const QUrlQuery query(QString::fromUtf8(r.query()));
            if (r.method == "GET" && path == "/api/v1/inventory/me") {
                Json list = Json::array();
                if (query.hasQueryItem(QStringLiteral("keyword"))) {
                    const QString keyword = query.queryItemValue(QStringLiteral("keyword"),
                                                                 QUrl::FullyDecoded);
                    for (const CatalogueItem &item : catalogue)
                        if (item.name.contains(keyword, Qt::CaseInsensitive))
                            list.push_back(productJson(item));
                } else {
                    const int page = query.queryItemValue(QStringLiteral("page")).toInt();
                    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
                    for (int i = (page - 1) * limit; i >= 0 && i < page * limit && i < catalogue.size(); ++i)
                        list.push_back(productJson(catalogue[i]));
                }
                return ScriptedReply::json(200, Json{{"inventories", list}});
            }
            if (r.method == "GET" && path == "/api/v1/me")
                return ScriptedReply::json(200, R"({"user":{"_id":"u1","email":"owner@shop.in"}})");
            if (r.method == "GET" && path == "/api/v1/get-token")
                return ScriptedReply::json(200, R"({"token":"t-2"})");
            if (r.method == "GET" && path.startsWith("/api/v1/inventory/u1/expiring/")) {
                Json list = Json::array();
                for (const CatalogueItem &item : expiring)
                    list.push_back(productJson(item));
                return ScriptedReply::json(200, Json{{"expiringItems", list}});
            }
            if (r.method == "GET" && path == "/api/v1/pinstatus")
                return ScriptedReply::json(200, Json{{"status", pinSet}});
            if (r.method == "DELETE" && path.startsWith("/api/v1/del/inventory/"))
                return ScriptedReply::json(200, R"({"message":"Inventory deleted"})");
            return std::nullopt;
        });
    }

    // "GET /inventory/me?page=2&limit=20" and the like, without the base path.
    QStringList lines() const
    {
        QStringList out;
        for (QString line : responder.lines())
            out << line.replace(QLatin1String(" /api/v1/"), QLatin1String(" /"));
        return out;
    }
};
