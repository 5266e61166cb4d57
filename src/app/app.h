#pragma once
// The application object: the main window around the one navigator, with the route table as its route builder.
#include <QMainWindow>

#include <any>
#include <memory>

class Navigator;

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
