#pragma once
// The checkout screen: the order's totals, the bill-to details, the party and one to four payment
// rows, then the save by order type and the share dialog.
//
// The screen works on its own Order: the bill-to texts, the party and the payment entries that it
// sets stay in it, and the share dialog reads them through ShareHost.
#include "blocs/checkout/checkout_cubit.h"
#include "blocs/checkout/checkout_save.h"
#include "models/route_args.h"
#include "models/user.h"
#include "widgets/page.h"
#include "widgets/share_host.h"
#include "widgets/text_input.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QStringList>

class CheckoutFormView;
class CustomButton;
class QStackedWidget;
class QTimer;

class CheckoutPage : public Page, public ShareHost {
    Q_OBJECT
public:
    static constexpr int maxPaymentRows = 4;

    explicit CheckoutPage(CheckoutPageArgs args, QWidget *parent = nullptr);
    ~CheckoutPage() override;

    // ShareHost
    OrderType orderType() const override { return m_args.orderType; }
    Order &order() override { return m_args.order; }
    bool isViewOnly() const override { return m_args.isEditable == false; }
    bool convertToSale() const override { return m_convertToSale; }
    User currentUser() const override { return m_currentUser; }
    QString dlNumber() const override;
    QString timeStamp() const override { return m_timeStamp; }
    QString totalPrice() const override;
    QString totalgstPrice() const override;
    QString totalbasePrice() const override;
    QString totalDiscount() const override;
    void includePayments() override;
    CheckoutCubit &checkoutCubit() override { return *m_cubit; }

    const Order &currentOrder() const { return m_args.order; }

    // The switches.
    bool billTo() const { return m_billTo; }
    void setBillTo(bool on);
    void setConvertToSale(bool on);
    // The right column (party and payments) is shown.
    bool showsPartyColumn() const;
    // Payment rows belong to that column, except on a sale return.
    bool showsPaymentRows() const;

    bool isCredit() const { return m_isCredit; }
    bool isSinglePayment() const { return m_isSinglePayment; }
    bool sharePreference() const { return m_sharePreference; }
    bool prefsLoading() const { return m_prefsLoading; }

    // The five bill-to fields, in their order on screen: receiver name, business name, business
    // address, GSTIN, DL number.
    TextController *billToController(int index) const { return m_billToControllers.value(index); }
    TextController *typeAheadController() const { return m_typeAhead; }

    // The payment rows: row i is (mode text, amount text).
    int paymentRowCount() const { return int(m_modes.size()); }
    QString modeText(int row) const { return m_modes.value(row); }
    TextController *amountController(int row) const { return m_amounts.value(row); }
    void addPaymentMethodField();
    void removePaymentMethodField(int row);
    // A mode chosen in row i; recomputes isCredit.
    void chooseMode(int row, const QString &mode);
    void checkCredit();

    // The party field: a party chosen from the suggestions, and a user edit of its text, which
    // drops the choice once the text no longer is the chosen name.
    void chooseParty(const Party &party);
    void partyTextEdited(const QString &text);
    // A credit order needs a chosen party whose name the field still shows.
    std::optional<QString> validateParty(const QString &text) const;
    // "supplier" for a purchase, "customer" otherwise.
    QString partyType() const;

    // "Save" and "Submit": validate, then save; a press while a save runs does nothing.
    QCoro::Task<> onTapSubmit();
    // "Share": the share dialog in its unsaved form.
    QCoro::Task<> share();

    CheckoutFormView *form() const { return m_form; }
    QWidget *spinner() const { return m_spinnerPage; }
    bool showsSpinner() const;
    CustomButton *submitButton() const { return m_submit; }
    CustomButton *shareButton() const { return m_share; }
    CustomButton *saveButton() const { return m_saveButton; }

Q_SIGNALS:
    // Anything the form shows changed.
    void stateChanged();

protected:
    void onShown() override;
    void dispose() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> getUserData();
    QCoro::Task<> openShare(bool saved);
    void fetchNTPTime();
    void onTime(const QDateTime &time);
    void onCubitChanged();
    void refresh();
    void layoutWidths();

    CheckoutPageArgs m_args;
    CheckoutCubit *m_cubit = nullptr;
    CheckoutSave *m_saver = nullptr;
    TextController *m_typeAhead = nullptr;
    QList<TextController *> m_billToControllers;
    QStringList m_modes;
    QList<TextController *> m_amounts;

    bool m_billTo = false;
    QString m_timeStamp;
    bool m_isCredit = false;
    bool m_isSinglePayment = true;
    User m_currentUser;
    bool m_convertToSale = false;
    bool m_sharePreference = false;
    bool m_prefsLoading = false;
    bool m_timeQueued = false;

    QStackedWidget *m_stack = nullptr;
    CheckoutFormView *m_form = nullptr;
    QWidget *m_spinnerPage = nullptr;
    QWidget *m_bar = nullptr;
    CustomButton *m_submit = nullptr;
    CustomButton *m_share = nullptr;
    QWidget *m_saveGap = nullptr;
    CustomButton *m_saveButton = nullptr;
};
