#pragma once
// Loads the signed-in user for the home screen, reads the PIN status for its drawer, and signs out.
#include "blocs/cubit.h"
#include "blocs/home/home_state.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

class AuthService;
class PinService;
class UserService;

class HomeCubit : public Cubit<HomeState> {
    Q_OBJECT
public:
    explicit HomeCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    HomeCubit(const UserService &users, const PinService &pins, const AuthService &auth,
              QObject *parent = nullptr);

    // GET "/me" with its token renewal, then HomeRender with the reply's "user". A failure gives HomeError
    // (the backend's message has already shown in the red snack bar); a new attempt starts from HomeInitial.
    [[nodiscard]] QCoro::Task<> currentUser();

    // GET "/pinstatus" for the drawer's PIN entry: whether the shop has a PIN, or the failure (logged once; a
    // refusal's message has shown in the red snack bar).
    [[nodiscard]] QCoro::Task<Outcome<bool>> pinStatus() const;

    // Forgets the session: every stored cookie goes, and the open bills with it.
    [[nodiscard]] QCoro::Task<Done> signOut() const;

private:
    const UserService &m_users;
    const PinService &m_pins;
    const AuthService &m_auth;
};
