#pragma once
// A navigator of the real route table in front of the real backend (RealServer): the named routes build their
// screens, every other name a stand-in page; the snack bars shown and the backend's messages are kept.
//
//   ScreenFixture f({"/onlineorder_list"});     // signed in as the fixture's shop
//   f.push("/onlineorder_list");
//   QTRY_COMPARE(f.snack(), QString("..."));
#include "../app/route_outcome.h"
#include "real_server.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "services/api_v1.h"
#include "services/dio_interceptor.h"
#include "services/global.h"
#include "test_application.h"
#include "widgets/placeholder_page.h"
#include "widgets/snack_bar.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ScreenFixture {
public:
    explicit ScreenFixture(QStringList built, RealServer::Account account = {}) : m_built(std::move(built))
    {
        server = std::make_unique<RealServer>(std::move(account));
        user = server->signIn();
        CustomInterceptor::setMessageSink([this](const QString &m) { backendMessages << m; });
        navigator = std::make_unique<Navigator>();
        navigator->setRouteFactory(
            [this](const QString &name, const std::any &argument) -> std::unique_ptr<QWidget> {
                if (m_built.contains(name))
                    return buildRoute(name, argument);
                return std::make_unique<PlaceholderPage>(name, argument);
            });
        navigator->resize(1000, 760);
        navigator->show();
        globalServices().navigatorKey->current = navigator.get();
        track(navigator->push(QStringLiteral("/root")));
        server->proxy().clearRequests();
    }

    ~ScreenFixture()
    {
        navigator.reset();
        CustomInterceptor::setMessageSink({});
        ApiV1Service::clearInterceptors();
        server.reset();
    }

    std::shared_ptr<RouteOutcome> push(const QString &route, std::any argument = {})
    {
        return track(navigator->push(route, std::move(argument)));
    }

    QString snack() const
    {
        auto *host = navigator->findChild<SnackBarHost *>();
        return host ? host->currentText() : QString();
    }

    // The request lines the backend received, without the session's own reads.
    QStringList lines() const { return server->linesWithoutSession(); }

    std::unique_ptr<RealServer> server;
    User user;
    std::unique_ptr<Navigator> navigator;
    QStringList backendMessages;

private:
    QStringList m_built;
};
