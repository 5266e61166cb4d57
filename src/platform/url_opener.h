#pragma once
// Opening a web address in the desktop's browser (or whatever application handles its scheme).
#include <QUrl>

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether some application is there to open the address.
    virtual bool canOpen(const QUrl &url) = 0;
    // Hands the address over without waiting; false when the desktop refused it.
    virtual bool open(const QUrl &url) = 0;

    // The opener in use: the desktop's unless a test replaced it.
    static UrlOpener &instance();
    // Replaces the opener (a test's recorder); null restores the desktop's. Not owned.
    static void setInstance(UrlOpener *opener);
};

class DesktopUrlOpener : public UrlOpener {
public:
    // Only complete web and mail addresses are handed to the desktop.
    bool canOpen(const QUrl &url) override;
    bool open(const QUrl &url) override;
};

// Asks whether the address can be opened and opens it. When it cannot, writes "Could not launch " and the
// address to the console and answers false; the user sees nothing.
bool launchUrl(const QUrl &url);

} // namespace platform
