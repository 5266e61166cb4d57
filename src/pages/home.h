#pragma once
// The hub of a signed-in user: the shop's name, the four feature cards, the purchase and sale buttons (a long
// press on "Sale" opens a sale return) and the drawer with the account, estimates, preferences, PIN lock,
// password, about and logout entries.
#include "blocs/home/home_cubit.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

class CustomButton;
class HomeCard;
class QLabel;
class QStackedWidget;

class HomeDrawer;

class HomePage : public Page {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    HomeCubit *cubit() const { return m_homeCubit; }

    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();
    HomeDrawer *drawer() const { return m_drawer; }

protected:
    void onShown() override;
    void dispose() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *buildMainView();
    QWidget *buildErrorView();
    // Writes the defaults of the three flags the order screens expect to find.
    void init();

    void push(const QString &route, std::any argument = {});
    [[nodiscard]] QCoro::Task<> openPreferences();
    // Opens the PIN screen to set a first PIN or to change one, as the backend's status says, and reads the
    // status again when it closes.
    [[nodiscard]] QCoro::Task<> openSetPin();
    [[nodiscard]] QCoro::Task<> refreshPinEntry();
    [[nodiscard]] QCoro::Task<> changePassword();
    [[nodiscard]] QCoro::Task<> logout();

    HomeCubit *m_homeCubit;
    QStackedWidget *m_views = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_errorView = nullptr;
    QWidget *m_mainView = nullptr;
    QLabel *m_errorMessage = nullptr;
    HomeDrawer *m_drawer = nullptr;
    QWidget *m_menuButton = nullptr;
    bool m_busy = false; // a drawer action that must not run twice at once (logout, the PIN guard)
};

// The drawer that slides over the home screen from the left.
class HomeDrawer : public QWidget {
    Q_OBJECT
public:
    explicit HomeDrawer(QWidget *parent);

    QWidget *panel() const { return m_panel; }
    void setAccount(const QString &businessName, const QString &email);
    // The PIN entry reads "Change PIN" while the shop has a PIN, "Set PIN" while it has none.
    void setPinSet(bool pinSet);
    QAbstractButton *pinEntry() const;
    // The entry with the given title ("" titles: the logo row), for tests and accessibility.
    QWidget *entry(const QString &title) const;

Q_SIGNALS:
    void accountTapped();
    void estimatesTapped();
    void preferencesTapped();
    void pinTapped();
    void changePasswordTapped();
    void aboutTapped();
    void onlineOrdersTapped();
    void logoutTapped();
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_panel;
    class DrawerTile *m_account;
    class DrawerTile *m_pin = nullptr;
};
