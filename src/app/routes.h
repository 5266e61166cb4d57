#pragma once
// The route table: each route name with the screen it builds from its argument.
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using ScreenFactory = std::function<std::unique_ptr<QWidget>(const std::any &argument)>;

struct Route {
    QString name;
    ScreenFactory build;
};

// A route pushed without its required argument, or with one of another type, cannot be built.
class RouteArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The argument of a route that requires one.
template <class T> T requiredArgument(const std::any &argument)
{
    if (!argument.has_value())
        throw RouteArgumentError("the route needs an argument");
    if (const T *value = std::any_cast<T>(&argument))
        return *value;
    throw RouteArgumentError("the route was given an argument of another type");
}

// The argument of a route that may be pushed without one (a std::optional<T> is taken as well).
template <class T> std::optional<T> optionalArgument(const std::any &argument)
{
    if (!argument.has_value())
        return std::nullopt;
    if (const T *value = std::any_cast<T>(&argument))
        return *value;
    if (const auto *value = std::any_cast<std::optional<T>>(&argument))
        return *value;
    throw RouteArgumentError("the route was given an argument of another type");
}

// In the order in which names are compared (exact, case-sensitive; the first match wins).
const std::vector<Route> &routeTable();

// The screen of "/" and of every name the table does not hold.
std::unique_ptr<QWidget> buildSplashScreen();

// The screen for a route name and its argument; unknown names give the splash screen.
std::unique_ptr<QWidget> buildRoute(const QString &name, const std::any &argument);
