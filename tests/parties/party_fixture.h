#pragma once
// What the party screen tests share: the real backend behind the recording proxy, a navigator that builds the
// party screens (every other route is a stand-in), the outcome of a pushed route, and the snack bars.
#include "await_task.h"
#include "real_server.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "models/input/party_input.h"
#include "models/party.h"
#include "services/api_v1.h"
#include "services/dio_interceptor.h"
#include "services/global.h"
#include "services/party_service.h"
#include "test_application.h"
#include "widgets/custom_button.h"
#include "widgets/placeholder_page.h"
#include "widgets/snack_bar.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <any>
#include <memory>

struct RouteOutcome {
    bool done = false;
    std::any value;
};

inline QCoro::Task<> recordOutcome(QCoro::Task<std::any> task, std::shared_ptr<RouteOutcome> outcome)
{
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

class PartyFixture {
public:
    PartyFixture()
    {
        server = std::make_unique<RealServer>();
        server->signIn();
        CustomInterceptor::setMessageSink([this](const QString &m) { backendMessages << m; });
        navigator = std::make_unique<Navigator>();
        navigator->setRouteFactory(
            [](const QString &name, const std::any &argument) -> std::unique_ptr<QWidget> {
                if (name == QLatin1String("/create_party") || name == QLatin1String("/party_list"))
                    return buildRoute(name, argument);
                return std::make_unique<PlaceholderPage>(name, argument);
            });
        navigator->resize(1000, 700);
        navigator->show();
        globalServices().navigatorKey->current = navigator.get();
        auto root = navigator->push(QStringLiteral("/root"));
        Q_UNUSED(root);
        server->proxy().clearRequests();
    }

    ~PartyFixture()
    {
        navigator.reset();
        CustomInterceptor::setMessageSink({});
        ApiV1Service::clearInterceptors();
        server.reset();
    }

    std::shared_ptr<RouteOutcome> push(const QString &route, std::any argument)
    {
        auto outcome = std::make_shared<RouteOutcome>();
        auto running = recordOutcome(navigator->push(route, std::move(argument)), outcome);
        Q_UNUSED(running);
        return outcome;
    }

    QString snack() const
    {
        auto *host = navigator->findChild<SnackBarHost *>();
        return host ? host->currentText() : QString();
    }

    // The request lines the backend received, without the session's own reads.
    QStringList lines() const { return server->linesWithoutSession(); }

    QByteArray lastBody(const QByteArray &method) const
    {
        const auto &requests = server->proxy().requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it)
            if (it->method == method)
                return it->body;
        return QByteArray();
    }

    // A party stored on the backend, as the credit lists read it back.
    Party storeParty(const QString &name, const QString &phone, const QString &type,
                     const QString &address = QString())
    {
        const PartyInput input{QString(), name, phone, address, type};
        const ApiReply reply = awaitTask(
            ApiV1Service::postRequest(QStringLiteral("/party/new"), input.toMap()));
        return Party::fromMap(reply.body["party"]);
    }

    // The backend's own view of a party: the first search match of its type.
    std::optional<Party> findParty(const QString &name, const QString &type)
    {
        const Outcome<QList<Party>> found = awaitTask(PartyService::shared().getSearch(name, type));
        if (!found)
            throw std::runtime_error("the party search failed");
        if (found->isEmpty())
            return std::nullopt;
        return found->first();
    }

    static void tap(CustomButton *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->buttonRect().center());
    }

    std::unique_ptr<RealServer> server;
    std::unique_ptr<Navigator> navigator;
    QStringList backendMessages;
};
