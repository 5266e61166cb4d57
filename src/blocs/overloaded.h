#pragma once
// One lambda per alternative for std::visit over a state variant. Screens list every state and no
// catch-all, so a state added to a holder does not build until each screen says what it shows for it.
template <class... Handlers> struct overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers> overloaded(Handlers...) -> overloaded<Handlers...>;
