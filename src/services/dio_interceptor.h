#pragma once
// Shows the backend's "message" of a failed reply in the red snack bar; the failure still reaches the caller.
#include "services/api_v1.h"

#include <functional>

class CustomInterceptor : public Interceptor {
public:
    // A lookup of a record that does not exist says this; callers handle it without bothering the user.
    static inline const QString silentMessage = QStringLiteral("Resource not found. Invalid: _id");

    void onError(const RequestError &error) override;

    // Where a message to show goes: the app's error sink (services/error_message.h) unless a test watches
    // it (an empty function restores the error sink).
    static void setMessageSink(std::function<void(const QString &)> sink);

    // While one is held, a 409 refusal is logged but not shown: checkout gives a number that another
    // till took first up for the next one, and lets only its last try speak to the user.
    class QuietConflicts {
    public:
        explicit QuietConflicts(bool quiet);
        ~QuietConflicts();
        QuietConflicts(const QuietConflicts &) = delete;
        QuietConflicts &operator=(const QuietConflicts &) = delete;

    private:
        bool m_quiet;
    };
};
