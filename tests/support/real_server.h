#pragma once
// RealServer: the real backend started in-process on a temporary database with one shop account, and the
// client pointed at it through a recording proxy (a ScriptedResponder with the server as upstream), so a
// test can assert on exactly what the server received and can still script a fault for one route.
//
//   QStandardPaths::setTestModeEnabled(true);
//   RealServer server;                    // started; ApiV1Service now talks to server.origin()
//   const User user = server.signIn();    // installs the cookie manager, signs in with the account
//   ... drive a screen or a service ...
//   server.proxy().requests().last().body // the exact bytes the server got
//   server.proxy().on("GET", "/api/v1/me", ScriptedReply::json(500, R"({"message":"down"})")); // a fault
//
// The account's password is random for every fixture; no password is built in.
#include "scripted_responder.h"

#include "models/user.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

namespace vserver {
class Server;
}

class RealServer {
public:
    struct Account {
        QString email = QStringLiteral("owner@chaipoint.test");
        QString password; // empty: a random one
        QString businessName = QStringLiteral("Chai Point");
        QString address = QStringLiteral("12 MG Road, Bengaluru, Karnataka 560001");
        std::optional<qint64> phone = 9876543210LL;
        QString gstin = QStringLiteral("29ABCDE1234F1Z5");
        QString dlNumber = QStringLiteral("KA-BLR-123456");
        QString taxFile = QStringLiteral("monthly");
    };

    RealServer();
    explicit RealServer(Account account);
    ~RealServer();
    RealServer(const RealServer &) = delete;
    RealServer &operator=(const RealServer &) = delete;

    QUrl origin() const { return m_proxy.origin(); } // what the client talks to
    QUrl serverOrigin() const;                       // the server itself, bypassing the proxy
    QString email() const { return m_account.email; }
    QString password() const { return m_account.password; }
    QString databasePath() const;
    ScriptedResponder &proxy() { return m_proxy; }
    // The request lines received, under the client's base path: "GET /me".
    QStringList apiLines() const;
    // The request lines received, without the session's own reads (GET /me, GET /get-token).
    QStringList linesWithoutSession() const;
    vserver::Server &server() { return *m_server; }

    // Adds one more shop; returns its user id. An empty password gets a random one, written back.
    QString addAccount(Account &account);

    // initCookiesManager, then signs in with the fixture's account; throws when the sign-in fails.
    User signIn();
    // initCookiesManager with an empty cookie store: the client holds no session, not even one of an earlier
    // server on this host.
    void signOutLocally();
    // The session cookie's value as the store holds it ("" when signed out).
    QByteArray token() const;

    static QString randomPassword();

private:
    QTemporaryDir m_dir;
    Account m_account;
    std::unique_ptr<vserver::Server> m_server;
    int m_port = 0;
    ScriptedResponder m_proxy;
};
