#pragma once
// Changes the signed-in account's password on the backend, and the password saved for switching to it.
#include "models/user.h"
#include "widgets/page.h"

#include <optional>

class ChangePasswordCubit;
class CustomButton;
class CustomTextField;

class ChangePassword : public Page {
    Q_OBJECT
public:
    explicit ChangePassword(std::optional<User> user, QWidget *parent = nullptr);
    ~ChangePassword() override;

    static inline const QString tooShort = QStringLiteral("Password should have minimum 8 character");
    static inline const QString notMatched = QStringLiteral("Password not matched");
    static inline const QString changed = QStringLiteral("Password Changed sucessfully");
    static inline const QString failed = QStringLiteral("something went wrong");

    bool result() const { return m_result; }

protected:
    void dispose() override;

private:
    void change();
    void render();

    ChangePasswordCubit *m_cubit;
    std::optional<User> m_user;
    QString m_currentPassword;
    QString m_newPassword;
    QString m_confirmation;
    bool m_result = false;
};
