#include "app/app.h"
#include "app/backend.h"
#include "app/theme.h"
#include "services/api_v1.h"
#include "services/global.h"

#include <QApplication>
#include <QDebug>

#include <exception>
#include <iostream>

int main(int argc, char **argv) {
    // Settings, data and cache folders are the product's own.
    QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));

    registerGlobalServices();

    const StartOptions options = resolveBackend(app.arguments(), QProcessEnvironment::systemEnvironment());
    if (options.help) {
        std::cout << options.helpText.toStdString();
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::cerr << "vantrel: " << options.error.toStdString() << std::endl;
        return 2;
    }

    std::unique_ptr<EmbeddedBackend> embedded;
    QUrl origin;
    if (options.backend) {
        origin = *options.backend;
        if (options.demo)
            std::cerr << "vantrel: --demo applies only to the embedded backend; ignored." << std::endl;
    } else {
        QString why;
        const QString database = embeddedDatabasePath(&why);
        if (database.isEmpty()) {
            std::cerr << "vantrel: " << why.toStdString() << std::endl;
            return 1;
        }
        try {
            embedded = startEmbeddedBackend(database, options.demo, std::cout);
        } catch (const std::exception &e) {
            std::cerr << "vantrel: the embedded backend could not start: " << e.what() << std::endl;
            return 1;
        }
        origin = embedded->origin();
    }
    qInfo().noquote() << "Backend:" << origin.toString();

    ApiV1Service::setBackendOrigin(origin);

    // >>> App-wide stores: the Billing store and KotCubit are created here, before the window, and live until
    // the end of the run.

    theme::apply(app);
    int code = 0;
    {
        MyApp window;
        window.show();
        code = app.exec();
    }
    embedded.reset();
    return code;
}
