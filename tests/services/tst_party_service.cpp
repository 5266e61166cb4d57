// PartyService against a scripted responder: paths, the search query, bodies, and the credit lists.
#include "await_task.h"
#include "scripted_responder.h"

#include "services/api_v1.h"
#include "services/party_service.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QtTest>

#include <functional>

namespace {

PartyInput input(std::optional<QString> id)
{
    PartyInput p;
    p.id = std::move(id);
    p.name = QStringLiteral("Ravi & Sons");
    p.phoneNumber = QStringLiteral("9800000000");
    p.address = QStringLiteral("MG Road");
    p.type = QStringLiteral("supplier");
    return p;
}

QByteArray partyJson(const char *id, const char *name)
{
    return QByteArray(R"({"_id":")") + id + R"(","name":")" + name
           + R"(","type":"customer","balance":120,"createdAt":"2024-03-05T10:00:00.000Z"})";
}

} // namespace

Q_DECLARE_METATYPE(ScriptedReply)

class TestPartyService : public QObject {
    Q_OBJECT

    ScriptedResponder *responder = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        responder = new ScriptedResponder(this);
    }

    void init()
    {
        ApiV1Service::setBackendOrigin(responder->origin());
        responder->reset();
    }

    void requests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("body");
        const QByteArray body =
            R"({"name":"Ravi & Sons","id":"a/b 1","type":"supplier","phoneNumber":"9800000000","address":"MG Road"})";
        QTest::newRow("search") << "search"
                                << QByteArray(
                                       "GET /api/v1/party/search?searchQuery=ra&limit=10&type=supplier")
                                << QByteArray();
        QTest::newRow("search text is one query value")
            << "search odd"
            << QByteArray(
                   "GET /api/v1/party/search?searchQuery=C%2B%2B%20%26%20tea%3D1&limit=10&type=customer")
            << QByteArray();
        QTest::newRow("create")
            << "create" << QByteArray("POST /api/v1/party/new")
            << QByteArray(
                   R"({"name":"Ravi & Sons","id":"","type":"supplier","phoneNumber":"9800000000","address":"MG Road"})");
        QTest::newRow("update") << "update" << QByteArray("PUT /api/v1/update/party/a%2Fb%201") << body;
        QTest::newRow("delete") << "delete" << QByteArray("DELETE /api/v1/del/party/a%2Fb%201")
                                << QByteArray();
    }

    void requests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, body);
        responder->enqueue(ScriptedReply::json(200, R"({"allParty":[]})"));
        const PartyService &service = PartyService::shared();
        Party party;
        party.id = QStringLiteral("a/b 1");
        const QHash<QString, std::function<ApiReply()>> calls = {
            {"search", [&] { return awaitTask(service.getSearch("ra", "supplier")); }},
            {"search odd", [&] { return awaitTask(service.getSearch("C++ & tea=1", "customer")); }},
            {"create", [&] { return awaitTask(service.createParty(input(QString()))); }},
            {"update", [&] { return awaitTask(service.updateParty(input("a/b 1"))); }},
            {"delete", [&] { return awaitTask(service.deleteParty(party)); }},
        };
        const ApiReply reply = calls.value(call)();
        QCOMPARE(wire::dump(reply.body), std::string(R"({"allParty":[]})"));
        QCOMPARE(responder->lines(), QStringList{QString::fromUtf8(line)});
        QCOMPARE(responder->requests().first().body, body);
    }

    void creditLists_data()
    {
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("line");
        QTest::newRow("customers") << true << "GET /api/v1/party/sale/credit";
        QTest::newRow("suppliers") << false << "GET /api/v1/party/purchase/credit";
    }

    void creditLists()
    {
        QFETCH(bool, sale);
        QFETCH(QString, line);
        responder->enqueue(ScriptedReply::json(200, QByteArray(R"({"data":[)") + partyJson("2", "Zoya") + ","
                                                        + partyJson("1", "Amit") + "]}"));
        const PartyService &service = PartyService::shared();
        const QList<Party> parties = awaitTask(sale ? service.getCreditSaleParties()
                                                    : service.getCreditPurchaseParties());
        QCOMPARE(parties.size(), 2);
        QCOMPARE(parties[0].name, QStringLiteral("Zoya")); // the reply's order
        QCOMPARE(parties[1].id, QStringLiteral("1"));
        QCOMPARE(parties[0].balance, 120.0);
        QCOMPARE(responder->lines(), QStringList{line});
    }

    void creditListFailures_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<bool>("clientError");
        QTest::newRow("no list") << ScriptedReply::json(200, R"({"parties":[]})") << false;
        QTest::newRow("unreadable party") << ScriptedReply::json(200, R"({"data":[{"_id":"1"}]})") << false;
        QTest::newRow("refused") << ScriptedReply::json(500, R"({"message":"down"})") << true;
    }

    void creditListFailures()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(bool, clientError);
        responder->enqueue(reply);
        if (clientError)
            QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(PartyService::shared().getCreditSaleParties()));
        else
            QVERIFY_THROWS_EXCEPTION(ReadError, awaitTask(PartyService::shared().getCreditSaleParties()));
    }
};

VANTREL_QTEST_GUILESS_MAIN(TestPartyService)
#include "tst_party_service.moc"
