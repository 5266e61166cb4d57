#pragma once
// The application object: the main window around the one navigator, with the route table as its route builder.
#include <QMainWindow>

#include <any>
#include <memory>

class Navigator;

// The app-wide stores of the root: the open-bill store `Billing` and `KotCubit`, registered in the locator as
// lazy singletons (created at their first lookup: locator().get<Billing>()) that live for the whole run.
void registerAppStores();

class MyApp : public QMainWindow {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    Navigator *navigator() const { return m_navigator; }

    // The route builder: the screen of a route name with its argument; unknown names build the splash screen.
    static std::unique_ptr<QWidget> onGenerateRoute(const QString &name, const std::any &argument);

    static inline const QString initialRoute = QStringLiteral("/");

private:
    Navigator *m_navigator = nullptr;
};
