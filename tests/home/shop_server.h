#pragma once
// The real backend in this process on a temporary database, for the home and picker screens: a shop account,
// a signed-in client session, and the request lines the server received, in order.
#include "server.h"
#include "services/api_v1.h"
#include "services/auth.h"

#include "await_task.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <mutex>
#include <string>

struct ShopServer {
    QTemporaryDir dir;
    std::string database;
    std::unique_ptr<vserver::Server> server;
    int port = 0;
    std::mutex mutex;
    QStringList received; // "GET /api/v1/me", with the query as sent

    ShopServer() {
        vserver::useLightHashingForTests();
        database = dir.filePath(QStringLiteral("shop.sqlite")).toStdString();
        vserver::Config config;
        config.database = database;
        config.log = [](const std::string &) {};
        config.observer = [this](const vserver::ReceivedRequest &r) {
            std::lock_guard lock(mutex);
            received << QString::fromStdString(r.method + " " + r.target);
        };
        server = std::make_unique<vserver::Server>(std::move(config));
        port = server->start();
    }
    ~ShopServer() { server.reset(); }

    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); }

    QStringList lines() {
        std::lock_guard lock(mutex);
        return received;
    }
    void clearLines() {
        std::lock_guard lock(mutex);
        received.clear();
    }
    // The lines under the client's base path, without "/api/v1".
    QStringList apiLines() {
        QStringList out;
        for (QString line : lines())
            out << line.replace(QLatin1String(" /api/v1/"), QLatin1String(" /"));
        return out;
    }

    void account(const std::string &email = "owner@shop.in", const std::string &businessName = "Sharma Stores") {
        vserver::AccountDetails d;
        d.email = email;
        d.password = "correct horse";
        d.businessName = businessName;
        d.address = "14 MG Road, Indore, Madhya Pradesh";
        d.phone = 9876543210LL;
        d.gstin = "23ABCDE1234F1Z5";
        vserver::createAccount(database, d);
    }

    // Points the client here, installs the cookie manager and signs in.
    void signIn(const QString &email = QStringLiteral("owner@shop.in")) {
        ApiV1Service::setBackendOrigin(origin());
        awaitTask(ApiV1Service::initCookiesManager());
        awaitTask(AuthService::signInRequest(email, QStringLiteral("correct horse")));
    }
};
