#pragma once
// The body of the checkout screen: the totals card, the "Convert to Sale: " and "Bill to: " switches
// with the bill-to fields, the party field with its type-ahead, and the payment rows.
//
// It renders CheckoutCubit's state and passes every edit on as one of the holder's intents; it
// validates only when the screen's save asks (form::validate on it).
#include "blocs/checkout/checkout_state.h"
#include "models/party.h"
#include "widgets/party_type_ahead.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class CheckoutCubit;
class CustomDropDownField;
class CustomTextField2;
class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QVBoxLayout;
class TextController;

class CheckoutFormView : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchPauseMs = PartyTypeAhead::pauseMs;

    explicit CheckoutFormView(CheckoutCubit &cubit, QWidget *parent = nullptr);
    ~CheckoutFormView() override;

    // Brings every widget in line with the state; texts the user is typing are left alone when equal.
    void render(const CheckoutState &state);
    // Widths that follow the window's width.
    void setWindowWidth(int width);

    // What the totals card shows beside a label ("Sub Total", "Tax GST", "Discount", "Grand Total").
    QString totalText(const QString &label) const;

    QAbstractButton *convertSwitch() const { return m_convert; }
    QWidget *convertRow() const { return m_convertRow; }
    QAbstractButton *billToSwitch() const { return m_billTo; }
    // The bill-to fields, in their order on screen.
    QList<CustomTextField2 *> billToFields() const { return m_billToFields; }
    QWidget *partyColumn() const { return m_right; }
    CustomTextField2 *partyField() const { return m_party; }
    QAction *addPartyAction() const { return m_addParty; }
    // The suggestions box; none before the first search showed it.
    QListWidget *suggestions() const;
    QList<Party> shownSuggestions() const;
    QTimer *searchTimer();

    int rowCount() const { return int(m_rows.size()); }
    CustomDropDownField *modeField(int row) const;
    CustomTextField2 *amountField(int row) const;
    QAbstractButton *removeButton(int row) const;
    QAbstractButton *addPaymentButton() const { return m_addPayment; }

private:
    struct Row {
        QWidget *widget = nullptr;
        CustomDropDownField *mode = nullptr;
        CustomTextField2 *amount = nullptr;
        TextController *amountText = nullptr;
        QAbstractButton *remove = nullptr;
        QWidget *endGap = nullptr;
    };

    void syncRows(const CheckoutState &state);
    Row makeRow(int index, const CheckoutState &state);
    void openCreateParty();

    CheckoutCubit &m_cubit;
    QWidget *m_left = nullptr;
    QWidget *m_totalsCard = nullptr;
    QList<QPair<QString, QLabel *>> m_totals;
    QWidget *m_convertRow = nullptr;
    QAbstractButton *m_convert = nullptr;
    QWidget *m_billToRow = nullptr;
    QAbstractButton *m_billTo = nullptr;
    QWidget *m_billToBox = nullptr;
    QList<CustomTextField2 *> m_billToFields;
    QList<TextController *> m_billToTexts;
    QWidget *m_right = nullptr;
    PartyTypeAhead *m_partySearch = nullptr;
    CustomTextField2 *m_party = nullptr;
    TextController *m_partyText = nullptr;
    QAction *m_addParty = nullptr;
    QWidget *m_payments = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<Row> m_rows;
    QAbstractButton *m_addPayment = nullptr;
};
