#pragma once
// A party's credit ledger: its entries as chat bubbles (settlements green at the left, credit red at the right,
// the newest next to the bottom bar), the balance, "Received" and "Given" to add an amount, edit and delete of
// a manual entry behind the PIN guard, and a WhatsApp payment reminder.
#include "models/order.h"
#include "models/party.h"
#include "models/route_args.h"
#include "models/user.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <optional>

class EditDeleteMenu;
class ListArea;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QScrollArea;
class QVBoxLayout;
class SpecificPartyCubit;
class TextController;

// One entry: its date label, and under it the bubble with the amount. A long press (or a right click) on the
// bubble asks for the entry's menu.
class LedgerBubble : public QWidget {
    Q_OBJECT
public:
    LedgerBubble(const Order &entry, QWidget *parent = nullptr);

    const Order &entry() const { return m_entry; }
    // A manual "Settle" entry: green, at the left.
    bool settles() const { return m_settles; }
    QString dateText() const;
    QString amountText() const;
    QColor colour() const;
    QWidget *bubble() const { return m_bubble; }

Q_SIGNALS:
    void longPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Order m_entry;
    bool m_settles;
    QLabel *m_date;
    QWidget *m_bubble;
    QLabel *m_amount;
    QTimer m_holdTimer;
};

class PartyCreditPage : public Page {
    Q_OBJECT
public:
    static constexpr int reminderDelayMs = 3000;
    static inline const QString noPhoneMessage = QStringLiteral(
        "Add a 10-digit phone number to send a reminder");
    static inline const QString saleOrderMessage = QStringLiteral("You cannot edit sale order");

    explicit PartyCreditPage(ScreenArguments arguments, QWidget *parent = nullptr);
    ~PartyCreditPage() override;

    const ScreenArguments &arguments() const { return m_arguments; }
    SpecificPartyCubit *cubit() const { return _specificpartyCubit; }
    // The customer side (tab 0) or the supplier side.
    bool customerSide() const { return m_arguments.tabIndex == 0; }
    const std::optional<User> &user() const { return m_user; }

    // True while the list area shows the progress indicator.
    bool showsProgress() const;
    // Progress, the failure with "Retry", or the entries.
    ListArea *listArea() const { return m_area; }
    // The entries as shown, from the top.
    QList<LedgerBubble *> bubbles() const;
    QString balanceTitle() const;
    QString balanceAmount() const;
    QColor balanceColour() const;

    QAbstractButton *receivedButton() const { return m_received; }
    QAbstractButton *givenButton() const { return m_given; }
    QAbstractButton *reminderButton() const { return m_reminder; }
    TextController *amountController() const { return m_amountController; }
    // The wait before a reminder opens; tests shorten it.
    QTimer &reminderTimer() { return m_reminderTimer; }

protected:
    void onShown() override;
    void dispose() override;

private:
    void render();
    // Starts the side's fetch (not awaited).
    void readLedger();
    void renderEntries(const QList<Order> &entries);
    void renderBalance(std::optional<double> balance);
    [[nodiscard]] QCoro::Task<> fetchdata();
    [[nodiscard]] QCoro::Task<> addAmount(QString mode);
    [[nodiscard]] QCoro::Task<> showEntryMenu(Order entry);
    [[nodiscard]] QCoro::Task<> deleteEntry(QPointer<EditDeleteMenu> menu, Order entry);
    [[nodiscard]] QCoro::Task<> editEntry(QPointer<EditDeleteMenu> menu, Order entry);
    [[nodiscard]] QCoro::Task<> enterAmount(Order entry);
    void askForReminder();
    void _launchUrl();

    ScreenArguments m_arguments;
    SpecificPartyCubit *_specificpartyCubit;
    Party _specificPartyInput;
    std::optional<User> m_user;
    std::optional<double> m_lastBalance;
    TextController *m_amountController;
    QTimer m_reminderTimer;

    ListArea *m_area = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_balanceLine = nullptr;
    QSpacerItem *m_balanceGap = nullptr;
    QSpacerItem *m_balanceTail = nullptr;
    QLabel *m_balanceTitle = nullptr;
    QLabel *m_balanceAmount = nullptr;
    QAbstractButton *m_received = nullptr;
    QAbstractButton *m_given = nullptr;
    QAbstractButton *m_reminder = nullptr;
};
