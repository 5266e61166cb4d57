#pragma once
// Sign-in with e-mail and password. The work is AuthCubit's; the screen shows the form, a spinner while the
// request is under way, and on success opens "/home" as the only route.
#include "widgets/page.h"

#include <QString>

class AuthCubit;
class CustomButton;
class CustomTextField;
class QCheckBox;
class QStackedWidget;

class SignInPage : public Page {
    Q_OBJECT
public:
    static inline const QString forgotPasswordRoute = QStringLiteral("/forgotPassword");

    explicit SignInPage(QWidget *parent = nullptr);
    ~SignInPage() override;

    AuthCubit *cubit() const { return m_authCubit; }
    bool rememberMe() const { return m_remember; }

protected:
    void dispose() override;

private:
    void buildForm();
    void login();
    void render();

    AuthCubit *m_authCubit;
    QStackedWidget *m_pane = nullptr; // the form or the spinner
    QWidget *m_form = nullptr;
    QWidget *m_spinner = nullptr;
    bool m_remember = false;
    QString m_email;
    QString m_password;
};
