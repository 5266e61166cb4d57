#include "widgets/share_print.h"

#include "blocs/checkout/checkout_cubit.h"
#include "models/wire.h"
#include "widgets/generate_pdf.h"
#include "widgets/pdf_bill_template.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>

namespace {

// What a document prints, copied from the checkout screen.
struct PrintJob {
    OrderType type;
    Order order;
    bool convertToSale;
    User user;
    QString dlNumber;
    QString timeStamp;
    QString gst, sub, grand;
};

PrintJob printJob(ShareHost &host) {
    return {host.orderType(), host.order(),          host.convertToSale(),  host.currentUser(), host.dlNumber(),
            host.timeStamp(), host.totalgstPrice(), host.totalbasePrice(), host.totalPrice()};
}

// The counts come from the screen's state holder, so a failure reaches the screen. Once the screen
// is gone (a saved dialog goes back to the first screen while an A4 invoice is still being
// numbered), a quiet holder of our own reads the rest.
class CountReader {
public:
    using Getter = QCoro::Task<std::optional<int>> (CheckoutCubit::*)();

    explicit CountReader(CheckoutCubit &screen) : m_screen(&screen) {}

    QCoro::Task<std::optional<int>> read(Getter getter) {
        CheckoutCubit &cubit = holder();
        auto count = (cubit.*getter)();
        co_return co_await std::move(count);
    }

private:
    CheckoutCubit &holder() {
        if (m_screen)
            return *m_screen;
        if (!m_own) {
            m_own = std::make_unique<CheckoutCubit>();
            m_own->close();
        }
        return *m_own;
    }

    QPointer<CheckoutCubit> m_screen;
    std::unique_ptr<CheckoutCubit> m_own;
};

} // namespace

QCoro::Task<bool> printBill(ShareHost &host, BillSize size, bool saved) {
    // Nothing of the screen is touched after the first co_await.
    const PrintJob job = printJob(host);
    CountReader reader(host.checkoutCubit());
    const int unsaved = saved ? 0 : 1;

    const std::optional<int> sales = co_await reader.read(&CheckoutCubit::getSalesNum);
    if (!sales)
        co_return false;
    const std::optional<int> purchases = co_await reader.read(&CheckoutCubit::getPurchasesNum);
    if (!purchases)
        co_return false;
    const qint64 numSales = *sales + unsaved;
    const qint64 numPurchases = *purchases + unsaved;

    if (size != BillSize::a4) {
        const QString number = thermalBillNumber(job.type, job.order, numSales, numPurchases, job.timeStamp);
        const QDateTime now = QDateTime::currentDateTime();
        if (size == BillSize::mm80)
            PdfUI::generate80mmPdf(now, job.gst, number, job.order, job.sub, job.grand, job.user);
        else
            PdfUI::generate57mmPdf(now, job.gst, number, job.order, job.sub, job.grand, job.user);
        co_return true;
    }

    const std::optional<int> estimates = co_await reader.read(&CheckoutCubit::getEstimateNum);
    if (!estimates)
        co_return false;
    const qint64 numEstimates = *estimates + unsaved;
    const QString numberLine =
        invoiceNumberLine(job.type, job.order, job.convertToSale, numSales, numPurchases, numEstimates);
    const QString created = job.order.createdAt ? wire::localTimeText(*job.order.createdAt) : QStringLiteral("null");
    generatePdf(job.order, job.user.businessName.value_or(QString()), job.convertToSale, created, job.dlNumber,
                job.gst, numberLine, job.type, job.sub, job.user);
    co_return true;
}
