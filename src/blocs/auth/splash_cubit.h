#pragma once
// The first screen's holder: compares this build's version with the one the backend announces and, when they
// match, installs the session machinery of the client and reads whether a session is stored.
#include "blocs/auth/splash_state.h"
#include "blocs/cubit.h"

#include <qcoro/qcorotask.h>

#include <QString>

class AuthService;
class VersionService;

class SplashCubit : public Cubit<SplashState> {
    Q_OBJECT
public:
    explicit SplashCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    SplashCubit(const VersionService &versions, const AuthService &auth, QObject *parent = nullptr);

    bool checking() const { return std::holds_alternative<SplashChecking>(state()); }

    // SplashChecking, then SplashUpdate or SplashReady, or SplashUnreachable when no server answered, or
    // SplashStopped for any other failure. Ignored while a check is under way.
    [[nodiscard]] QCoro::Task<> checkForUpdates(QString builtInVersion);

private:
    const VersionService &m_versions;
    const AuthService &m_auth;
};
