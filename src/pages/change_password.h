#pragma once
// Changes the signed-in account's password on the backend, and the password saved for switching to it.
#include "models/user.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <optional>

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

private:
    void change();
    [[nodiscard]] QCoro::Task<> request(QString current, QString fresh, QString confirmation);

    std::optional<User> m_user;
    QString m_currentPassword;
    QString m_newPassword;
    QString m_confirmation;
    bool m_result = false;
    bool m_busy = false;
};

// Gives every saved account of the e-mail the new password, so switching to it keeps working. The e-mail is
// compared without letter case, as the backend compares it; accounts never saved stay unsaved.
[[nodiscard]] QCoro::Task<> updateSavedPassword(QString email, QString password);
