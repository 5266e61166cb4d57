#pragma once
// Shows the backend's "message" of a failed reply in the red snack bar; the failure still reaches the caller.
#include "services/api_v1.h"

#include <functional>

class CustomInterceptor : public Interceptor {
public:
    // A lookup of a record that does not exist says this; callers handle it without bothering the user.
    static inline const QString silentMessage = QStringLiteral("Resource not found. Invalid: _id");

    void onError(const RequestError &error) override;

    // Where a message to show goes: the red snack bar of GlobalServices unless a test watches it
    // (an empty function restores the snack bar).
    static void setMessageSink(std::function<void(const QString &)> sink);
};
