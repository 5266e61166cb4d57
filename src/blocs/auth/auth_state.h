#pragma once
// The states of the sign-in: plain values without fields, told apart by their type.
#include <variant>

struct AuthInitial {};  // at creation
struct AuthLoading {};  // a sign-in request is under way
struct SignInSucces {}; // the backend took the credentials; the session cookie is stored
struct AuthError {};    // the sign-in failed

using AuthState = std::variant<AuthInitial, AuthLoading, SignInSucces, AuthError>;
