/*
 * Shows, through the navigator, the dialog offered when an order is saved or an invoice is shared.
 * A saved order gets a check animation and a message; both cases then offer Print and WhatsApp.
 * Print takes the bill size from the stored preference or from a size chooser and prints through
 * printBill in detached coroutines. WhatsApp opens a number dialog that builds a chat address and
 * launches it. The child dialogs and coroutines hold the share dialog by QPointer and check live()
 * first, since the route below may be gone. For a saved order, a finished print or a close by the
 * user returns the navigator to the first screen, at once or after a short timer.
 */
#include "widgets/share_dialog.h"

#include "app/assets.h"
#include "app/navigator.h"
#include "platform/animation_view.h"
#include "platform/url_opener.h"
#include "services/detach.h"
#include "widgets/close_button.h"
#include "widgets/custom_button.h"
#include "widgets/dialog_frame.h"
#include "widgets/look.h"
#include "widgets/preferences.h"
#include "widgets/share_print.h"
#include "widgets/text_input.h"
#include "widgets/whatsapp_invoice.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Times in milliseconds: the dialog's grow animation, and the waits before going back after a
// close and after an A4 invoice.
constexpr int growMs = 200;
constexpr int closeDelayMs = 50;
constexpr int afterA4DelayMs = 400;
// The result given by the close icon and by Escape; openShareModal goes back only when it sees
// this value.
const QString closedByUser = QStringLiteral("closed");

QString savedMessage(const ShareOrder &order)
{
    // Any order type other than estimate gets the order message. An estimate with no estimateNum
    // is a new one; one with a number is either being converted or updated.
    if (order.orderType != OrderType::estimate)
        return QStringLiteral("Order created successfully");
    if (!order.order.estimateNum)
        return QStringLiteral("Estimate created successfully");
    if (order.convertToSale)
        return QStringLiteral("Estimate converted to Sale");
    return QStringLiteral("Estimate updated successfully");
}

// The way back to the first screen; a pending one is the navigator's timer "backToFirst".
void backToFirst(const QPointer<Navigator> &navigator, int delayMs)
{
    // If the navigator is already gone, there is nowhere to go back to.
    if (!navigator)
        return;
    if (delayMs <= 0) {
        navigator->popToFirst();
        return;
    }
    // The timer and its connection belong to the navigator, so they die with it, and no pop can
    // reach a destroyed navigator.
    auto *timer = new QTimer(navigator);
    timer->setObjectName(QStringLiteral("backToFirst"));
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    QObject::connect(timer, &QTimer::timeout, navigator, [navigator, timer] {
        // deleteLater is safe inside the timer's own timeout; the single-shot timer is removed
        // after it fires.
        timer->deleteLater();
        if (navigator)
            navigator->popToFirst();
    });
    timer->start();
}

// --- the share dialog ----------------------------------------------------------------------------------------

class ShareDialog : public DialogFrame {
public:
    ShareDialog(ShareOrder order, User user, bool saved, Navigator *navigator)
        : DialogFrame(QStringLiteral("shareDialog"),
                      !saved || order.viewOnly ? QStringLiteral("Share Invoice") : QString(),
                      {.margins = QMargins(24, 12, 16, 20),
                       .spacing = 0,
                       .titlePixelSize = 24,
                       .titleName = QStringLiteral("shareTitle"),
                       .titleGap = 10}),
          m_order(std::move(order)), m_user(std::move(user)), m_saved(saved), m_navigator(navigator)
    {
        setFocusPolicy(Qt::StrongFocus);
        const bool titled = titleLabel() != nullptr;
        auto *close = new CloseButton(this);
        close->setObjectName(QStringLiteral("shareClose"));
        // The close icon closes the dialog with closedByUser, which is what lets openShareModal go
        // back.
        addCloseButton(close, closedByUser);
        QVBoxLayout *column = content();

        QString message;
        if (saved) {
            ensureAssets();
            auto *check = new platform::AnimationView(QStringLiteral(":/assets/anims/check3.json"),
                                                      platform::AnimationView::Repeat::once, this);
            check->setObjectName(QStringLiteral("shareAnimation"));
            check->setFixedSize(150, 150);
            column->addWidget(check, 0, Qt::AlignHCenter);
            column->addSpacing(20);
            message = savedMessage(m_order);
            auto *label = new QLabel(message, this);
            label->setObjectName(QStringLiteral("shareMessage"));
            label->setAlignment(Qt::AlignCenter);
            QFont f = label->font();
            f.setPixelSize(20);
            label->setFont(f);
            column->addWidget(label);
            column->addSpacing(60);
        } else {
            column->addSpacing(20);
        }
        // titled is false only when the order is saved and not view-only, so message is always set
        // here.
        if (!titled)
            setAccessibleName(message);

        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        const CustomButton::Options outlined{
            .textStyle = TextStyle{.fontSize = 20}, .margin = 8, .buttonType = ButtonType::outlined};
        auto *printButton = new CustomButton(
            QStringLiteral("Print"), [this] { print(); }, outlined, this);
        printButton->setObjectName(QStringLiteral("sharePrint"));
        auto *whatsappButton = new CustomButton(
            QStringLiteral("WhatsApp"), [this] { askNumber(); }, outlined, this);
        whatsappButton->setObjectName(QStringLiteral("shareWhatsApp"));
        // Equal stretch gives Print and WhatsApp half the row each.
        row->addWidget(printButton, 1);
        row->addWidget(whatsappButton, 1);
        column->addLayout(row);
    }

    ShareOrder &order() { return m_order; }
    const User &user() const { return m_user; }
    bool saved() const { return m_saved; }
    QPointer<Navigator> navigator() const { return m_navigator; }
    // Still on the route stack: the checkout screen below it is alive.
    bool isLive() const { return m_live; }

    void closeDialog() { close(closedByUser); }

protected:
    bool event(QEvent *event) override
    {
        // Still existing is not enough; once the navigator removes the route, live() turns false
        // and the pending prints and sends stop using the dialog.
        if (event->type() == Navigator::RouteRemovedEvent)
            m_live = false;
        return QWidget::event(event);
    }

    // The back action closes the dialog like its close icon; a tap outside does not.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Escape gives the same closedByUser result as the close icon, so a saved order goes back
        // just as it does after a tap on the icon.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            closeDialog();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void print();
    void askNumber();

    ShareOrder m_order;
    User m_user;
    bool m_saved;
    QPointer<Navigator> m_navigator;
    bool m_live = true;
};

// True only while the dialog exists and its route is still on the navigator's stack.
bool live(const QPointer<ShareDialog> &dialog) { return dialog && dialog->isLive(); }

// A document whose outcome changes nothing in the dialog.
[[nodiscard]] QCoro::Task<> startBill(ShareOrder order, BillSize size, bool saved)
{
    // The result of printBill is discarded; the dialog does not react to this print.
    co_await printBill(order, size, saved);
}

// The A4 invoice; a saved order then returns to the first screen.
[[nodiscard]] QCoro::Task<> printA4(QPointer<ShareDialog> dialog)
{
    // These are read before the co_await, because the dialog may be destroyed while the print
    // runs; the dialog must still exist when the coroutine starts.
    const bool saved = dialog->saved();
    const QPointer<Navigator> navigator = dialog->navigator();
    const bool made = co_await printBill(dialog->order(), BillSize::a4, saved);
    // The app goes back only if the document was made, the order was saved, and the dialog is
    // still routed after the await.
    if (made && saved && live(dialog))
        backToFirst(navigator, afterA4DelayMs);
}

// --- the size chooser ------------------------------------------------------------------------------------------

[[nodiscard]] QCoro::Task<> printChosen(QPointer<ShareDialog> share, QPointer<DialogFrame> chooser,
                                        BillSize size)
{
    // A chooser button can be pressed after the share dialog has gone; then nothing prints.
    if (!live(share))
        co_return;
    const bool saved = share->saved();
    const QPointer<Navigator> navigator = share->navigator();
    bool made = true;
    // A4 is detached, so made stays true and a saved order goes back without waiting for the
    // invoice; the 58 mm and 80 mm bills are awaited, and their result decides.
    if (size == BillSize::a4)
        detach(startBill(share->order(), BillSize::a4, saved), "printing the A4 invoice");
    else
        made = co_await printBill(share->order(), size, saved);
    // Otherwise only the chooser closes: an unsaved order printed at 80 mm leaves the share dialog
    // open.
    if (saved && made && live(share))
        backToFirst(navigator, 0);
    else if (chooser)
        chooser->close();
}

[[nodiscard]] QCoro::Task<> showSizeChooser(QPointer<ShareDialog> share)
{
    const QPointer<Navigator> navigator = share->navigator();
    if (!navigator)
        co_return;
    // The chooser is held by a unique_ptr until showDialog takes it. Its buttons keep a QPointer
    // to it and close it only if it still exists.
    auto chooser = std::make_unique<DialogFrame>(
        QStringLiteral("billSizeChooser"), QString(),
        DialogFrame::Look{.margins = QMargins(0, 12, 0, 12), .spacing = 0, .minimumWidth = 280});
    chooser->setAccessibleName(QStringLiteral("Bill size"));
    chooser->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 12px 24px; border: none;"
                       " font-size: 16px; color: black; }"
                       "QPushButton:hover, QPushButton:focus { background: rgba(0,0,0,0.06); }"));
    QVBoxLayout *column = chooser->content();
    const QPointer<DialogFrame> self(chooser.get());
    const std::pair<const char *, BillSize> choices[] = {
        {"58mm", BillSize::mm57}, {"80mm", BillSize::mm80}, {"A4", BillSize::a4}};
    for (const auto &[caption, size] : choices) {
        const QString text = QString::fromLatin1(caption);
        QPushButton *row = flatButton(text, QStringLiteral("billSize:") + text, chooser.get());
        // The button is the connection's context, so the connection ends when the button is
        // destroyed.
        QObject::connect(row, &QPushButton::clicked, row, [share, self, size] {
            detach(printChosen(share, self, size), "printing the chosen bill");
        });
        column->addWidget(row);
    }
    auto shown = navigator->showDialog(std::move(chooser), true);
    // Awaiting keeps this coroutine alive until the chooser is done.
    co_await std::move(shown);
}

void ShareDialog::print()
{
    const QPointer<ShareDialog> self(this);
    // An estimate always prints as A4; the stored size is not read.
    if (m_order.orderType == OrderType::estimate) {
        detach(printA4(self), "printing the estimate");
        return;
    }
    const std::optional<QString> size = preferences::readSize(QSettings(), preferences::defaultBill);
    // When no size is stored, the user picks one in the chooser.
    if (!size) {
        detach(showSizeChooser(self), "showing the bill sizes");
        return;
    }
    if (*size == QLatin1String("57mm") || *size == QLatin1String("80mm")) {
        const BillSize bill = *size == QLatin1String("57mm") ? BillSize::mm57 : BillSize::mm80;
        detach(startBill(m_order, bill, m_saved), "printing the bill");
    } else if (*size == QLatin1String("A4")) {
        detach(printA4(self), "printing the A4 invoice");
    }
    // Any other stored text prints nothing.
}

// --- the WhatsApp number ------------------------------------------------------------------------------------------

// Opens the chat with the invoice message; the payment entries are the order's as they stand.
void sendInvoice(ShareDialog &share, const QString &number)
{
    const ShareOrder &order = share.order();
    // The message carries the order's totals, items and current payment entries, with today's
    // date.
    const QString address = whatsappInvoiceAddress(
        number, share.user(), order.order.modeOfPayment, order.totalbasePrice, order.totalgstPrice,
        order.totalDiscount, order.order.orderItems, QDate::currentDate(), whatsappChatBaseSetting());
    // The address is parsed in strict mode from its Latin-1 bytes.
    platform::launchUrl(QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode));
}

class NumberDialog : public DialogFrame {
public:
    explicit NumberDialog(QPointer<ShareDialog> share)
        : DialogFrame(QStringLiteral("whatsappNumberDialog"),
                      QStringLiteral("Enter Whatsapp number\n(10-digit number only)"),
                      {.margins = QMargins(24, 24, 24, 12),
                       .spacing = 16,
                       .titlePixelSize = 17,
                       .titleWeight = QFont::Bold,
                       .titleAlignment = Qt::AlignCenter,
                       .titleName = QStringLiteral("whatsappTitle"),
                       .minimumWidth = 340}),
          m_share(std::move(share))
    {
        setStyleSheet(
            QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid ")
            + look::css(look::fieldBorder)
            + QStringLiteral("; padding: 8px 0; font-size: 16px;"
                             " background: transparent; }"
                             "QLineEdit:focus { border-bottom: 2px solid ")
            + look::css(look::accent)
            + QStringLiteral("; }"
                             "QPushButton { border: none; padding: 10px 12px; font-size: 15px; color: ")
            + look::css(look::accent)
            + QStringLiteral("; }"
                             "QPushButton:hover, QPushButton:focus { background: rgba(0,71,255,0.08); "
                             "border-radius: 4px; }"));
        QPalette palette = titleLabel()->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        titleLabel()->setPalette(palette);

        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("whatsappNumberField"));
        m_field->setPlaceholderText(QStringLiteral("Enter 10-digit number"));
        m_field->setAccessibleName(QStringLiteral("Enter 10-digit number"));
        // Digits only, with no decimal point.
        restrictToNumber(m_field, NumberKeys{.point = false});
        // Enter sends without rebuilding the payment entries; "Yes" rebuilds them first.
        connect(m_field, &QLineEdit::returnPressed, this, [this] { send(false); });
        content()->addWidget(m_field);

        QPushButton *yes = addAction(QStringLiteral("Yes"), QStringLiteral("whatsappYes"));
        connect(yes, &QPushButton::clicked, this, [this] { send(true); });
        QPushButton *cancel = addAction(QStringLiteral("Cancel"), QStringLiteral("whatsappCancel"),
                                        Role::dismiss);
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });
        Navigator::closesOnEscape(cancel);
    }

    QLineEdit *field() const { return m_field; }

private:
    // "Yes" first rebuilds the payment entries from the payment rows; Enter sends the entries the order
    // already carries. A stored sale shown for viewing keeps the entries it was saved with: its screen has no
    // payment rows to rebuild them from. The dialog stays open for a further number.
    void send(bool rebuildPayments)
    {
        // Does nothing once the share dialog is gone or its route has been removed.
        if (!live(m_share))
            return;
        const std::optional<QString> number = whatsappNumber(m_field->text());
        // A number that whatsappNumber rejects sends nothing, and the dialog stays open.
        if (!number)
            return;
        ShareOrder &order = m_share->order();
        if (rebuildPayments && !order.viewOnly)
            order.order.modeOfPayment = order.rowPayments;
        sendInvoice(*m_share, *number);
    }

    QPointer<ShareDialog> m_share;
    QLineEdit *m_field = nullptr;
};

[[nodiscard]] QCoro::Task<> showNumberDialog(QPointer<ShareDialog> share)
{
    const QPointer<Navigator> navigator = share->navigator();
    if (!navigator)
        co_return;
    const Navigator::DialogLook look{.radius = 20};
    auto dialog = std::make_unique<NumberDialog>(share);
    // The field pointer is taken before the dialog is moved into the navigator.
    QLineEdit *field = dialog->field();
    auto shown = navigator->showDialog(std::move(dialog), true, look);
    // Focus is given after the dialog is shown, so typing goes straight to the number field.
    field->setFocus();
    co_await std::move(shown);
}

void ShareDialog::askNumber()
{
    detach(showNumberDialog(QPointer<ShareDialog>(this)), "asking for the number");
}

} // namespace

QCoro::Task<> openShareModal(QWidget *context, ShareOrder order, User user, bool saved)
{
    // Without a navigator, the dialog cannot be shown; the call only logs a warning.
    const QPointer<Navigator> navigator = Navigator::of(context);
    if (!navigator) {
        qWarning() << "share dialog: no navigator to show it in";
        co_return;
    }
    const Navigator::DialogLook look{.growMs = growMs};
    auto dialog = std::make_unique<ShareDialog>(std::move(order), std::move(user), saved, navigator);
    // A raw pointer is kept for focusing, because ownership moves to the navigator on the next
    // line.
    ShareDialog *shownDialog = dialog.get();
    auto shown = navigator->showDialog(std::move(dialog), false, look);
    // Focus in the dialog, so the back action (Escape) reaches it.
    shownDialog->setFocus();
    const std::any result = co_await std::move(shown);
    // Only a close by the user goes back from here; a dialog removed by an earlier way back already went.
    const bool closed = result.type() == typeid(QString) && std::any_cast<QString>(result) == closedByUser;
    // Only a saved order goes back; an unsaved one simply returns to the screen below.
    if (saved && closed)
        backToFirst(navigator, closeDelayMs);
}
