#pragma once
// The version of the client the backend announces.
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class VersionService {
public:
    virtual ~VersionService() = default;

    // The one instance every caller shares.
    static const VersionService &shared();

    // GET "/version/latest/vantrel": a 200 reply's "data" object's "version" text. Another 2xx status gives
    // none (logged with its status); a 200 without that text is unreadable.
    [[nodiscard]] virtual QCoro::Task<Outcome<std::optional<QString>>> latestVersion() const;
};
