#pragma once
// The screens' fixture: a navigator in a shown window, mounted as the app's navigator so that its snack bars,
// dialogs and sheets appear in it, in front of the real backend (RealServer) or of whatever a test scripts.
//
//   ScreenFixture f({"/onlineorder_list"});     // signed in as the fixture's shop; the named routes built
//   f.push("/onlineorder_list");
//   QTRY_COMPARE(f.snack(), QString("..."));
//
//   navigator = ScreenFixture::mount(&buildRoute, {1280, 800}); // a navigator alone, for screens on a fake
#include "real_server.h"
#include "route_outcome.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "models/user.h"
#include "services/api_v1.h"
#include "services/dio_interceptor.h"
#include "services/global.h"
#include "test_application.h"
#include "widgets/placeholder_page.h"
#include "widgets/snack_bar.h"

#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <any>
#include <memory>

class ScreenFixture {
public:
    // What becomes of the backend's failure messages: kept in backendMessages, or shown as the app shows them.
    enum class Messages { kept, shown };
    // Whether the client starts signed in as the account's shop, or with no session at all.
    enum class Session { signedIn, signedOut };

    // The named routes built from the route table, every other name a stand-in page keeping its argument.
    static Navigator::RouteFactory builtRoutes(QStringList built);
    // A navigator of the given size on the routes, shown and mounted as the app's navigator, with `first`
    // (unless empty) pushed as its first page.
    static std::unique_ptr<Navigator> mount(Navigator::RouteFactory routes, QSize size,
                                            const QString &first = QString());
    // The text of the snack bar on show ("" when none, or without a navigator).
    static QString snackOf(const Navigator *navigator);

    ScreenFixture() = default; // nothing yet: start() and open() set it up
    // The backend signed in and a navigator building the named routes over a stand-in "/root"; the requests
    // of the set-up are forgotten.
    explicit ScreenFixture(QStringList built, RealServer::Account account = {}, QSize size = {1000, 760});
    ~ScreenFixture() { stop(); }
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    // The real backend on a fresh database, signed in as the account's shop (or signed out); the messages
    // kept before are forgotten.
    void start(RealServer::Account account = {}, Messages messages = Messages::kept,
               Session session = Session::signedIn);
    void open(Navigator::RouteFactory routes, QSize size, const QString &first = QString())
    {
        navigator = mount(std::move(routes), size, first);
    }
    // Closes the navigator, then the backend; start() and open() may follow.
    void stop();

    std::shared_ptr<RouteOutcome> push(const QString &route, std::any argument = {})
    {
        return track(navigator->push(route, std::move(argument)));
    }

    QString snack() const { return snackOf(navigator.get()); }

    // The request lines the backend received, without the session's own reads.
    QStringList lines() const { return server->linesWithoutSession(); }

    std::unique_ptr<RealServer> server;
    User user;
    std::unique_ptr<Navigator> navigator;
    QStringList backendMessages;
};
