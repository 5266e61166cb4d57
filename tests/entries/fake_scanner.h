#pragma once
// A camera scanner that answers at once: a code, a cancel, or no camera; it notes what lay on top when it ran.
#include "app/navigator.h"
#include "platform/camera_scanner.h"

#include <stdexcept>

class FakeScanner : public platform::CameraScanner {
public:
    std::optional<QString> code;
    bool noCamera = false;
    int scans = 0;
    QString topDuringScan;

    QCoro::Task<std::optional<QString>> scan(Navigator *navigator, platform::ScanOptions options) override
    {
        ++scans;
        lastOptions = options;
        topDuringScan = navigator && navigator->top() ? navigator->top()->objectName() : QString();
        if (noCamera)
            throw std::runtime_error("no camera");
        // A copy: co_return of a member would move out of it.
        std::optional<QString> answer = code;
        co_return answer;
    }

    platform::ScanOptions lastOptions;
};
