#pragma once
// App-wide feedback: snack bars queued at the bottom of the main window, and the bottom-sheet loader.
#include <QPointer>
#include <QString>

class Navigator;

// Stands for the navigator key: the navigator of the one main window, once it exists.
struct NavigatorKey {
    QPointer<Navigator> current;
};

class GlobalServices {
public:
    explicit GlobalServices(NavigatorKey *key) : navigatorKey(key) {}
    NavigatorKey *navigatorKey;

    // Each does nothing when no navigator is mounted.
    void errorSnackBar(const QString &message);   // white on red
    void successSnackBar(const QString &message); // white on green
    void infoSnackBar(const QString &message);    // white on orange 700
    // Opens a non-dismissible sheet with a spinner and returns at once; the caller closes the top-most route.
    void showBottomSheetLoader();
};

// Shorthand for locator().get<GlobalServices>().
GlobalServices &globalServices();
