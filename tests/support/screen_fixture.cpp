#include "screen_fixture.h"

#include "app/routes.h"
#include "services/api_v1.h"
#include "services/dio_interceptor.h"
#include "services/global.h"
#include "widgets/placeholder_page.h"
#include "widgets/snack_bar.h"

Navigator::RouteFactory ScreenFixture::builtRoutes(QStringList built)
{
    return [built = std::move(built)](const QString &name,
                                      const std::any &argument) -> std::unique_ptr<QWidget> {
        if (built.contains(name))
            return buildRoute(name, argument);
        return std::make_unique<PlaceholderPage>(name, argument);
    };
}

std::unique_ptr<Navigator> ScreenFixture::mount(Navigator::RouteFactory routes, QSize size,
                                                const QString &first)
{
    auto navigator = std::make_unique<Navigator>();
    navigator->setRouteFactory(std::move(routes));
    navigator->resize(size);
    navigator->show();
    globalServices().navigatorKey->current = navigator.get();
    if (!first.isEmpty())
        track(navigator->push(first));
    return navigator;
}

QString ScreenFixture::snackOf(const Navigator *navigator)
{
    auto *host = navigator ? navigator->findChild<SnackBarHost *>() : nullptr;
    return host ? host->currentText() : QString();
}

ScreenFixture::ScreenFixture(QStringList built, RealServer::Account account, QSize size)
{
    start(std::move(account));
    open(builtRoutes(std::move(built)), size, QStringLiteral("/root"));
    server->proxy().clearRequests();
}

void ScreenFixture::start(RealServer::Account account, Messages messages, Session session)
{
    server = std::make_unique<RealServer>(std::move(account));
    if (session == Session::signedIn) {
        user = server->signIn();
    } else {
        server->signOutLocally();
        user = User{};
    }
    backendMessages.clear();
    if (messages == Messages::kept)
        CustomInterceptor::setMessageSink([this](const QString &m) { backendMessages << m; });
}

void ScreenFixture::stop()
{
    navigator.reset();
    if (!server)
        return;
    CustomInterceptor::setMessageSink({});
    ApiV1Service::clearInterceptors();
    server.reset();
}
