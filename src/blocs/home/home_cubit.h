#pragma once
// Loads the signed-in user for the home screen.
#include "blocs/cubit.h"
#include "blocs/home/home_state.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

class HomeCubit : public Cubit<HomeState> {
    Q_OBJECT
public:
    explicit HomeCubit(QObject *parent = nullptr) : Cubit<HomeState>(HomeInitial{}, parent) {}

    // GET "/me" with its token renewal, then HomeRender with the reply's "user". A failure gives HomeError
    // (the backend's message has already shown in the red snack bar); a new attempt starts from HomeInitial.
    [[nodiscard]] QCoro::Task<> currentUser();

    // GET "/pinstatus" for the drawer's PIN entry: whether the shop has a PIN, or the failure (logged once; a
    // refusal's message has shown in the red snack bar).
    [[nodiscard]] QCoro::Task<Outcome<bool>> pinStatus();
};
