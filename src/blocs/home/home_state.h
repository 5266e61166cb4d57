#pragma once
// States of the home screen's holder.
#include "models/user.h"

#include <QString>

#include <variant>

// Until the signed-in user has been loaded.
struct HomeInitial {};
// The user is loaded.
struct HomeRender {
    User user;
};
// The user could not be loaded; the screen offers to try again or to sign out.
struct HomeError {
    QString message;
};

using HomeState = std::variant<HomeInitial, HomeRender, HomeError>;
