#include "blocs/home/home_cubit.h"

#include "services/api_v1.h"
#include "services/user.h"

#include <QDebug>
#include <QPointer>

QCoro::Task<> HomeCubit::currentUser() {
    QPointer<HomeCubit> self(this);
    if (!std::holds_alternative<HomeInitial>(state()))
        emitState(HomeInitial{});
    QString failure;
    try {
        const ApiReply reply = co_await UserService::me();
        if (!self)
            co_return;
        const Json *user = wire::field(reply.body, "user");
        if (!user)
            throw ReadError("the reply holds no user");
        self->emitState(HomeRender{User::fromMap(*user)});
        co_return;
    } catch (const ApiError &error) {
        failure = error.message().value_or(QStringLiteral("The server refused the request (status %1).")
                                               .arg(error.status()));
    } catch (const NetworkError &) {
        failure = QStringLiteral("The server could not be reached.");
    } catch (const RequestError &) {
        failure = QStringLiteral("The request could not be made.");
    } catch (const ReadError &error) {
        qWarning() << "home: the signed-in user could not be read:" << error.what();
        failure = QStringLiteral("The server sent an account that could not be read.");
    }
    if (self)
        self->emitState(HomeError{failure});
}
