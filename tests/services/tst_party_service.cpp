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

// Builds the party form the create and update rows send: fixed name, phone, address and type
// "supplier", with the id passed through. The create row passes an empty QString rather than
// nullopt, so its expected body carries "id":"".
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

// Builds one party object as JSON text with id and name spliced in unescaped, so callers pass
// plain text without quotes or backslashes; balance 120 is later read back as 120.0.
QByteArray partyJson(const char *id, const char *name)
{
    return QByteArray(R"({"_id":")") + id + R"(","name":")" + name
           + R"(","type":"customer","balance":120,"createdAt":"2024-03-05T10:00:00.000Z"})";
}

} // namespace

// Registered so a QTest data column can hold a ScriptedReply, as listFailures_data does.
Q_DECLARE_METATYPE(ScriptedReply)

class TestPartyService : public QObject {
    Q_OBJECT

    ScriptedResponder *responder = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Puts QStandardPaths into test mode, so anything the services store goes to the test
        // locations.
        QStandardPaths::setTestModeEnabled(true);
        responder = new ScriptedResponder(this);
    }

    void init()
    {
        // Every test points the API origin at the responder and clears it, so lines() and
        // requests() show only this test's traffic and no queued reply carries over.
        ApiV1Service::setBackendOrigin(responder->origin());
        responder->reset();
    }

    void requests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("body");
        // Expected update body, in this key order; the id "a/b 1" travels as plain text here while
        // the path escapes it as a%2Fb%201.
        const QByteArray body =
            R"({"name":"Ravi & Sons","id":"a/b 1","type":"supplier","phoneNumber":"9800000000","address":"MG Road"})";
        QTest::newRow("search") << "search"
                                << QByteArray(
                                       "GET /api/v1/party/search?searchQuery=ra&limit=10&type=supplier")
                                << QByteArray();
        // Characters that would split a query (+, &, =, space) are each percent-encoded, so "C++ &
        // tea=1" becomes C%2B%2B%20%26%20tea%3D1 and stays one searchQuery value.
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
        // One queued reply answers whichever call the row makes; the rows check only ok(), and
        // listFailures shows that a search reply with just "data" is unreadable.
        responder->enqueue(ScriptedReply::json(200, R"({"allParty":[]})"));
        const PartyService &service = PartyService::shared();
        Party party;
        party.id = QStringLiteral("a/b 1");
        // Maps each row's call column to a lambda; calls.value on a name not listed returns an
        // empty std::function, and calling it throws, so row names must match these keys.
        const QHash<QString, std::function<bool()>> calls = {
            {"search", [&] { return awaitTask(service.getSearch("ra", "supplier")).ok(); }},
            {"search odd", [&] { return awaitTask(service.getSearch("C++ & tea=1", "customer")).ok(); }},
            {"create", [&] { return awaitTask(service.createParty(input(QString()))).ok(); }},
            {"update", [&] { return awaitTask(service.updateParty(input("a/b 1"))).ok(); }},
            {"delete", [&] { return awaitTask(service.deleteParty(party)).ok(); }},
        };
        QVERIFY(calls.value(call)());
        // Exactly one request line, so the call sent nothing else and was not resent.
        QCOMPARE(responder->lines(), QStringList{QString::fromUtf8(line)});
        // The GET and DELETE rows expect an empty body.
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
        // Zoya (id 2) comes before Amit (id 1), so a list sorted by id or by name would fail the
        // order checks below.
        responder->enqueue(ScriptedReply::json(200, QByteArray(R"({"data":[)") + partyJson("2", "Zoya") + ","
                                                        + partyJson("1", "Amit") + "]}"));
        const PartyService &service = PartyService::shared();
        // The row's sale flag picks the sale-credit path or the purchase-credit path.
        const Outcome<QList<Party>> read = awaitTask(sale ? service.getCreditSaleParties()
                                                          : service.getCreditPurchaseParties());
        QVERIFY(read);
        const QList<Party> &parties = *read;
        QCOMPARE(parties.size(), 2);
        QCOMPARE(parties[0].name, QStringLiteral("Zoya")); // the reply's order
        QCOMPARE(parties[1].id, QStringLiteral("1"));
        QCOMPARE(parties[0].balance, 120.0);
        QCOMPARE(responder->lines(), QStringList{line});
    }

    // A refusal and a reply without the expected list come back as failures of their kind, never thrown.
    void listFailures_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<bool>("clientError");
        // Rows: "data" renamed to "parties", a party with only an _id, and statuses 500 and 401;
        // the search flag picks getSearch or the sale-credit list.
        QTest::newRow("no list") << false << ScriptedReply::json(200, R"({"parties":[]})") << false;
        QTest::newRow("unreadable party")
            << false << ScriptedReply::json(200, R"({"data":[{"_id":"1"}]})") << false;
        QTest::newRow("refused") << false << ScriptedReply::json(500, R"({"message":"down"})") << true;
        QTest::newRow("search without a list") << true << ScriptedReply::json(200, R"({"data":[]})") << false;
        QTest::newRow("search refused")
            << true << ScriptedReply::json(401, R"({"message":"sign in"})") << true;
    }

    void listFailures()
    {
        QFETCH(bool, search);
        QFETCH(ScriptedReply, reply);
        QFETCH(bool, clientError);
        responder->enqueue(reply);
        const PartyService &service = PartyService::shared();
        const Outcome<QList<Party>> read = awaitTask(search ? service.getSearch("ra", "customer")
                                                            : service.getCreditSaleParties());
        QVERIFY(!read);
        // A true clientError column expects a refusal for any rejected status, the 500 row
        // included; the other rows expect an unreadable reply.
        QCOMPARE(read.failure().kind, clientError ? Failure::Kind::refused : Failure::Kind::unreadable);
    }
};

VANTREL_QTEST_GUILESS_MAIN(TestPartyService)
#include "tst_party_service.moc"
