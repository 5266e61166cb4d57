#pragma once
// The checkout screen: the order's totals, the bill-to details, the party and one to four payment
// rows, then the save by order type and the share dialog.
//
// The form's state is CheckoutCubit's value; the screen renders it and passes presses on as intents.
// The shop read when the screen opens and the share preference stay here: they are the screen's own.
#include "blocs/checkout/checkout_cubit.h"
#include "models/route_args.h"
#include "models/user.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

class CheckoutFormView;
class CustomButton;
class QStackedWidget;

class CheckoutPage : public Page {
    Q_OBJECT
public:
    explicit CheckoutPage(CheckoutPageArgs args, QWidget *parent = nullptr);
    ~CheckoutPage() override;

    CheckoutCubit &checkoutCubit() { return *m_cubit; }
    const CheckoutState &state() const { return m_cubit->state(); }

    // "Save" and "Submit": validate, then save; a press while a save runs does nothing.
    [[nodiscard]] QCoro::Task<> onTapSubmit();
    // "Share": the share dialog in its unsaved form.
    [[nodiscard]] QCoro::Task<> share();

    bool sharePreference() const { return m_sharePreference; }
    bool prefsLoading() const { return m_prefsLoading; }

    CheckoutFormView *form() const { return m_form; }
    QWidget *spinner() const { return m_spinnerPage; }
    bool showsSpinner() const;
    CustomButton *submitButton() const { return m_submit; }
    CustomButton *shareButton() const { return m_share; }
    CustomButton *saveButton() const { return m_saveButton; }

protected:
    void onShown() override;
    void dispose() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QCoro::Task<> openShare(bool saved);
    void fetchNTPTime();
    void render();
    void renderButtons();
    void layoutWidths();

    CheckoutCubit *m_cubit = nullptr;
    bool m_sharePreference = false;
    bool m_prefsLoading = false;
    bool m_timeQueued = false;
    // The status last rendered: a save's success opens the share dialog once.
    std::size_t m_shownStatus = 0;

    QStackedWidget *m_stack = nullptr;
    CheckoutFormView *m_form = nullptr;
    QWidget *m_spinnerPage = nullptr;
    QWidget *m_bar = nullptr;
    CustomButton *m_submit = nullptr;
    CustomButton *m_share = nullptr;
    QWidget *m_saveGap = nullptr;
    CustomButton *m_saveButton = nullptr;
};
