#include "blocs/home/home_cubit.h"

#include "services/api_v1.h"
#include "services/outcome.h"
#include "services/set_or_change_pin.h"
#include "services/user.h"

#include <QPointer>

namespace {

[[nodiscard]] QCoro::Task<User> readUser()
{
    const ApiReply reply = co_await UserService::me();
    const Json *user = wire::field(reply.body, "user");
    if (!user)
        throw ReadError("the reply holds no user");
    co_return User::fromMap(*user);
}

// What the home screen says for each way the read can fail.
QString homeMessage(const Failure &failure)
{
    switch (failure.kind) {
    case Failure::Kind::refused:
        return failure.backendMessage.value_or(
            QStringLiteral("The server refused the request (status %1).").arg(failure.status));
    case Failure::Kind::unreachable: return QStringLiteral("The server could not be reached.");
    case Failure::Kind::unreadable:
        return QStringLiteral("The server sent an account that could not be read.");
    case Failure::Kind::request:
    case Failure::Kind::other: break;
    }
    return QStringLiteral("The request could not be made.");
}

} // namespace

QCoro::Task<> HomeCubit::currentUser()
{
    QPointer<HomeCubit> self(this);
    if (!std::holds_alternative<HomeInitial>(state()))
        emitState(HomeInitial{});
    const Outcome<User> user = co_await attempt(readUser(), "home: reading the signed-in user");
    if (!self)
        co_return;
    if (user)
        emitState(HomeRender{*user});
    else
        emitState(HomeError{homeMessage(user.failure())});
}

QCoro::Task<Outcome<bool>> HomeCubit::pinStatus()
{
    co_return co_await attempt(PinService().pinStatus(), "Reading the PIN status");
}
