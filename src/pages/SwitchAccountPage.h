#pragma once
// The accounts that signed in on this machine before, one row each: a tap signs out and in again with the saved
// password and opens a fresh home screen; "Add Account" opens the sign-in screen.
#include "services/saved_accounts.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QList>

class QVBoxLayout;
class SwitchAccountCubit;

class SwitchAccountPage : public Page {
    Q_OBJECT
public:
    explicit SwitchAccountPage(QWidget *parent = nullptr);
    ~SwitchAccountPage() override;

    const QList<SavedAccount> &accounts() const;
    bool hasReadAccounts() const { return m_read; }
    // The row of a saved e-mail; null when there is none.
    QWidget *row(const QString &email) const;

    [[nodiscard]] QCoro::Task<> LogIn(QString email, QString password);

protected:
    void onShown() override;
    void dispose() override;

private:
    void render();
    void rebuild(const QList<SavedAccount> &accounts);

    SwitchAccountCubit *m_cubit;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    bool m_read = false;
};
