// Time to render the documents in-process (no file written, nothing opened).
#include "widgets/generate_pdf.h"
#include "widgets/pdf_bill_template.h"
#include "widgets/pdf_drawing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

Order order(int lines)
{
    Order o;
    for (int i = 0; i < lines; ++i) {
        Product p;
        p.name = QStringLiteral("Product number %1 of the shop").arg(i);
        p.sellingPrice = 118;
        p.purchasePrice = 90;
        p.GSTRate = QStringLiteral("18");
        p.baseSellingPrice = QStringLiteral("100.00");
        p.saleIGST = QStringLiteral("18.00");
        p.hsn = QStringLiteral("0401");
        p.mrp = 120;
        p.expiryDate = QDate(2027, 1, 31);
        OrderItemInput line;
        line.product = p;
        line.quantity = 2;
        o.orderItems << line;
    }
    return o;
}

User shop()
{
    User u;
    u.businessName = QStringLiteral("Sharma Stores");
    u.email = QStringLiteral("shop@example.in");
    u.phoneNumber = 9876543210;
    u.GstIN = QStringLiteral("29ABCDE1234F1Z5");
    u.address = QStringLiteral("MG Road, Bengaluru, Karnataka, India").toStdString();
    return u;
}

void a4Invoice(benchmark::State &state)
{
    const Order o = order(int(state.range(0)));
    const User u = shop();
    for (auto _ : state) {
        const QByteArray pdf = renderInvoicePdf(o, QStringLiteral("Sharma Stores"), false,
                                                QStringLiteral("null"), QString(), QStringLiteral("36.00"),
                                                QStringLiteral("Invoice No: 42"), OrderType::sale,
                                                QStringLiteral("200.00"), u);
        benchmark::DoNotOptimize(pdf.data());
    }
}
BENCHMARK(a4Invoice)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void bill80mm(benchmark::State &state)
{
    const Order o = order(int(state.range(0)));
    const User u = shop();
    const QDateTime time = QDateTime::currentDateTime();
    for (auto _ : state) {
        const QByteArray pdf = PdfUI::render(PdfUI::Roll::mm80, time, QStringLiteral("36.00"),
                                             QStringLiteral("42"), o, QStringLiteral("200.00"),
                                             QStringLiteral("236.00"), u);
        benchmark::DoNotOptimize(pdf.data());
    }
}
BENCHMARK(bill80mm)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pdfdoc::loadFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
