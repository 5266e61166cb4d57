#include "pages/checkout.h"

#include "app/detach.h"
#include "blocs/checkout/checkout_totals.h"
#include "pages/preferences_page.h"
#include "platform/network_time.h"
#include "services/global.h"
#include "services/service_util.h"
#include "services/user.h"
#include "widgets/checkout_form.h"
#include "widgets/checkout_form_view.h"
#include "widgets/custom_button.h"
#include "widgets/form_field.h"
#include "widgets/look.h"
#include "widgets/share_dialog.h"
#include "widgets/spinner.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

CustomButton *barButton(const QString &text, ButtonType type, qreal fontSize, QWidget *parent)
{
    CustomButton::Options options;
    options.buttonType = type;
    options.margin = 10;
    if (fontSize > 0)
        options.textStyle = TextStyle{fontSize, QFont::Bold, QColor(Qt::white)};
    auto *button = new CustomButton(text, [] {}, options, parent);
    return button;
}

} // namespace

CheckoutPage::CheckoutPage(CheckoutPageArgs args, QWidget *parent)
    : Page(QStringLiteral("Checkout"), parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("CheckoutPage"));

    // The start, in its order: the shop and the preference are read in onShown (they talk to the
    // outside); here the holder, the controllers, the first payment row and the bill-to texts.
    m_cubit = new CheckoutCubit(this);
    m_saver = new CheckoutSave(*m_cubit, this);
    m_typeAhead = new TextController(this);
    for (int i = 0; i < 5; ++i)
        m_billToControllers.append(new TextController(this));
    m_modes.append(QString());
    m_amounts.append(new TextController(this));

    Order &o = m_args.order;
    if (o.reciverName && !o.reciverName->isEmpty()) {
        m_billTo = true;
        m_billToControllers[0]->setText(*o.reciverName);
        m_billToControllers[1]->setText(o.businessName.value_or(QString()));
        m_billToControllers[2]->setText(o.businessAddress.value_or(QString()));
        m_billToControllers[3]->setText(o.gst.value_or(QString()));
    }
    if (isViewOnly())
        checkout::resplitForViewing(o);

    connect(m_cubit, &CubitBase::changed, this, &CheckoutPage::onCubitChanged);
    connect(&platform::NetworkTime::instance(), &platform::NetworkTime::ready, this,
            [this](const QDateTime &time, bool) { onTime(time); });

    // Body: the form, or a spinner while a save runs.
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stack = new QStackedWidget(body());
    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("checkoutScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new CheckoutFormView(*this);
    scroll->setWidget(m_form);
    m_stack->addWidget(scroll);
    m_spinnerPage = new QWidget(m_stack);
    m_spinnerPage->setObjectName(QStringLiteral("checkoutSpinner"));
    auto *centre = new QVBoxLayout(m_spinnerPage);
    centre->addWidget(new CircularSpinner(look::accent, 4, m_spinnerPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);
    column->addWidget(m_stack, 1);

    // The bottom bar, aligned to the end.
    m_bar = new QWidget(body());
    m_bar->setObjectName(QStringLiteral("checkoutButtons"));
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(10, 0, 10, 10);
    bar->setSpacing(0);
    bar->addStretch(1);
    m_submit = barButton(QStringLiteral("Submit"), ButtonType::normal, 18, m_bar);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_share = barButton(QStringLiteral("Share"), ButtonType::outlined, 0, m_bar);
    m_share->setObjectName(QStringLiteral("shareButton"));
    m_saveGap = new QWidget(m_bar);
    m_saveGap->setFixedWidth(20);
    m_saveButton = barButton(QStringLiteral("Save"), ButtonType::normal, 16, m_bar);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    const auto submit = [this] { detach(onTapSubmit(), "saving the order"); };
    m_submit->setOnTap(submit);
    m_saveButton->setOnTap(submit);
    m_share->setOnTap([this] { detach(share(), "sharing the order"); });
    bar->addWidget(m_submit);
    bar->addWidget(m_share);
    bar->addWidget(m_saveGap);
    bar->addWidget(m_saveButton);
    column->addWidget(m_bar);

    refresh();
}

CheckoutPage::~CheckoutPage() = default;

void CheckoutPage::onShown()
{
    detach(getUserData(), "reading the signed-in shop");
    m_prefsLoading = true;
    refresh();
    m_sharePreference = preferences::readFlag(QSettings(), preferences::shareButton);
    m_prefsLoading = false;
    fetchNTPTime();
    refresh();
}

void CheckoutPage::dispose()
{
    m_cubit->close();
}

QCoro::Task<> CheckoutPage::getUserData()
{
    QPointer<CheckoutPage> self(this);
    try {
        const ApiReply reply = co_await UserService::me();
        if (!self)
            co_return;
        m_currentUser = svc::userOf(reply);
        refresh();
    } catch (const std::exception &e) {
        // The documents then print no shop details.
        qWarning() << "checkout: the signed-in shop could not be read:" << e.what();
    }
}

void CheckoutPage::fetchNTPTime()
{
    // Bursts (a window being resized) make one query: a query in flight answers them all.
    if (m_timeQueued)
        return;
    m_timeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_timeQueued = false;
        platform::NetworkTime &source = platform::NetworkTime::instance();
        if (!source.busy())
            source.query();
    });
}

void CheckoutPage::onTime(const QDateTime &time)
{
    const QDateTime stamp = time.isValid() ? time : QDateTime::currentDateTime();
    m_timeStamp = checkout::saleReturnNumber(stamp);
    m_saver->setTimeStamp(stamp);
}

void CheckoutPage::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    layoutWidths();
    if (isVisible())
        fetchNTPTime();
}

void CheckoutPage::layoutWidths()
{
    m_form->setWindowWidth(width());
    m_submit->setFixedWidth(qMax(m_submit->minimumSizeHint().width(), width() * 80 / 100));
}

QString CheckoutPage::dlNumber() const { return m_billToControllers[4]->text(); }

QString CheckoutPage::totalPrice() const { return checkout::totalPrice(m_args.order, m_args.orderType); }
QString CheckoutPage::totalgstPrice() const { return checkout::totalgstPrice(m_args.order, m_args.orderType); }
QString CheckoutPage::totalbasePrice() const { return checkout::totalbasePrice(m_args.order, m_args.orderType); }
QString CheckoutPage::totalDiscount() const { return checkout::totalDiscount(m_args.order); }

void CheckoutPage::includePayments()
{
    const QString grand = totalPrice();
    if (m_isSinglePayment)
        m_amounts.first()->setText(grand);
    QStringList amounts;
    for (const TextController *a : m_amounts)
        amounts << a->text();
    m_args.order.modeOfPayment = checkout::paymentEntries(grand, m_modes, amounts, m_isSinglePayment);
}

void CheckoutPage::setBillTo(bool on)
{
    m_billTo = on;
    refresh();
}

void CheckoutPage::setConvertToSale(bool on)
{
    m_convertToSale = on;
    refresh();
}

bool CheckoutPage::showsPartyColumn() const
{
    return (m_args.orderType != OrderType::estimate && !isViewOnly()) || m_convertToSale;
}

bool CheckoutPage::showsPaymentRows() const
{
    return showsPartyColumn() && m_args.orderType != OrderType::saleReturn;
}

void CheckoutPage::addPaymentMethodField()
{
    if (m_modes.size() >= maxPaymentRows)
        return;
    m_modes.append(QString());
    m_amounts.append(new TextController(this));
    if (m_modes.size() > 1)
        m_isSinglePayment = false;
    refresh();
}

void CheckoutPage::removePaymentMethodField(int row)
{
    if (m_modes.size() <= 1 || row < 0 || row >= m_modes.size())
        return;
    m_modes.removeAt(row);
    m_amounts.takeAt(row)->deleteLater();
    if (m_modes.size() == 1) {
        m_isSinglePayment = true;
        m_amounts.first()->setText(QString());
    }
    refresh();
}

void CheckoutPage::chooseMode(int row, const QString &mode)
{
    if (row < 0 || row >= m_modes.size())
        return;
    m_modes[row] = mode;
    checkCredit();
    refresh();
}

void CheckoutPage::checkCredit()
{
    m_isCredit = m_modes.contains(QStringLiteral("Credit"));
}

QString CheckoutPage::partyType() const
{
    return m_args.orderType == OrderType::purchase ? QStringLiteral("supplier") : QStringLiteral("customer");
}

void CheckoutPage::chooseParty(const Party &party)
{
    m_args.order.party = party;
    m_typeAhead->setText(party.name.value_or(QString()));
    refresh();
}

void CheckoutPage::partyTextEdited(const QString &text)
{
    // A name typed over the chosen one no longer names that party.
    const std::optional<Party> &party = m_args.order.party;
    if (party && text != party->name.value_or(QString())) {
        m_args.order.party.reset();
        refresh();
    }
}

std::optional<QString> CheckoutPage::validateParty(const QString &text) const
{
    if (!m_isCredit)
        return std::nullopt;
    const std::optional<Party> &party = m_args.order.party;
    if (text.isEmpty() || !party || text != party->name.value_or(QString()))
        return checkout::selectCreditParty;
    return std::nullopt;
}

bool CheckoutPage::showsSpinner() const { return m_stack->currentWidget() == m_spinnerPage; }

QCoro::Task<> CheckoutPage::onTapSubmit()
{
    // While a save runs the form is not on screen; a press then does nothing.
    if (m_saver->isBusy() || m_cubit->isSaving() || showsSpinner())
        co_return;
    form::save(m_form);
    if (!form::validate(m_form))
        co_return;
    includePayments();

    CheckoutInput input;
    input.orderType = m_args.orderType;
    input.order = m_args.order;
    input.grandTotal = totalPrice();
    input.modes = m_modes;
    for (const TextController *a : m_amounts)
        input.amounts << a->text();
    input.singlePayment = m_isSinglePayment;
    input.convertToSale = m_convertToSale;

    QPointer<CheckoutPage> self(this);
    const CheckoutOutcome outcome = co_await m_saver->save(std::move(input));
    if (!self)
        co_return;
    if (outcome == CheckoutOutcome::mismatch)
        globalServices().errorSnackBar(checkout::amountMismatch);
}

void CheckoutPage::onCubitChanged()
{
    const CheckoutState &state = m_cubit->state();
    m_stack->setCurrentWidget(std::holds_alternative<CheckoutLoading>(state) ? m_spinnerPage : m_stack->widget(0));
    refresh();
    if (!std::holds_alternative<CheckoutSuccess>(state))
        return;
    QString message = QStringLiteral("Order was created successfully");
    if (m_args.orderType == OrderType::estimate) {
        if (!m_args.order.estimateNum)
            message = QStringLiteral("Estimate Created Successfully");
        else if (m_convertToSale)
            message = QStringLiteral("Estimate Converted to Sale");
        else
            message = QStringLiteral("Estimate Updated successfully");
    }
    globalServices().successSnackBar(message);
    detach(openShare(true), "opening the share dialog");
}

QCoro::Task<> CheckoutPage::openShare(bool saved)
{
    // The dialog takes the shop as it stands now; any failure here ends the action silently.
    QPointer<CheckoutPage> self(this);
    User user;
    try {
        const ApiReply reply = co_await UserService::me();
        if (!svc::accepted(reply))
            co_return;
        user = svc::userOf(reply);
    } catch (const std::exception &e) {
        qWarning() << "checkout: the shop could not be read for the share dialog:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    co_await openShareModal(this, *this, user, saved);
}

QCoro::Task<> CheckoutPage::share()
{
    co_await openShare(false);
}

void CheckoutPage::refresh()
{
    const bool viewOnly = isViewOnly();
    m_submit->setVisible(m_convertToSale);
    m_share->setVisible(((m_sharePreference && !m_convertToSale) || viewOnly) && !m_prefsLoading);
    m_saveButton->setVisible(!viewOnly && !m_convertToSale);
    m_saveGap->setVisible(m_saveButton->isVisibleTo(m_bar));
    m_form->refresh();
    Q_EMIT stateChanged();
}
