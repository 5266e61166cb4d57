#include "services/global.h"

#include "app/navigator.h"
#include "platform/file_opener.h"
#include "services/detach.h"
#include "services/error_message.h"
#include "services/locator.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include <QDebug>
#include <QFileInfo>
#include <QVBoxLayout>

namespace {

constexpr QColor loaderBlue{0x00, 0x47, 0xFF};

// The content of the loader sheet: a blue spinner in the middle of a short sheet.
class BottomSheetLoader : public QWidget {
public:
    BottomSheetLoader()
    {
        setObjectName(QStringLiteral("bottomSheetLoader"));
        setAccessibleName(QStringLiteral("Loading"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 82, 0, 82);
        layout->addWidget(new CircularSpinner(loaderBlue, 4, this), 0, Qt::AlignCenter);
    }
};

void showSnackBar(NavigatorKey *key, const QString &message, const QColor &background)
{
    if (!key || !key->current)
        return;
    if (auto *host = SnackBarHost::of(key->current))
        host->enqueue(message, background);
}

} // namespace

GlobalServices::GlobalServices() : navigatorKey(nullptr), m_ownKey(std::make_unique<NavigatorKey>())
{
    navigatorKey = m_ownKey.get();
}

void GlobalServices::errorSnackBar(const QString &message)
{
    showSnackBar(navigatorKey, message, errorColor);
}

void GlobalServices::successSnackBar(const QString &message)
{
    showSnackBar(navigatorKey, message, successColor);
}

void GlobalServices::infoSnackBar(const QString &message) { showSnackBar(navigatorKey, message, infoColor); }

void GlobalServices::documentSnackBar(const QString &message, const QString &path)
{
    if (!navigatorKey || !navigatorKey->current)
        return;
    const QString folder = QFileInfo(path).absolutePath();
    SnackBarHost::Action open{QStringLiteral("Open folder"), [folder] {
                                  if (!platform::FileOpener::instance().open(folder))
                                      qWarning().noquote() << "No application opened the folder" << folder;
                              }};
    if (auto *host = SnackBarHost::of(navigatorKey->current))
        host->enqueue(message, infoColor, std::move(open));
}

void GlobalServices::showBottomSheetLoader()
{
    if (!navigatorKey || !navigatorKey->current)
        return;
    // The sheet opens synchronously; nobody waits for its result, the caller pops it when its work ends.
    detach(navigatorKey->current->showBottomSheet(std::make_unique<BottomSheetLoader>(), false),
           "the loader sheet");
}

void registerGlobalServices()
{
    locator().registerLazySingleton<GlobalServices>([] { return std::make_unique<GlobalServices>(); });
    // The backend's messages and the state holders' failures reach the red snack bar from here on.
    setErrorMessageSink([](const QString &message) {
        if (locator().isRegistered<GlobalServices>())
            globalServices().errorSnackBar(message);
    });
}

GlobalServices &globalServices()
{
    // Callers that run before main() registered it (tests of a single service) still get a working object.
    if (!locator().isRegistered<GlobalServices>())
        registerGlobalServices();
    return locator().get<GlobalServices>();
}
