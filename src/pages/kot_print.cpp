#include "pages/kot_print.h"

#include "app/navigator.h"
#include "services/billing_service.h"
#include "services/detach.h"
#include "services/kot_service.h"
#include "services/service_util.h"
#include "services/user.h"
#include "widgets/custom_text_field2.h"
#include "widgets/dialog_frame.h"
#include "widgets/helpers.h"
#include "widgets/icons.h"
#include "widgets/look.h"
#include "widgets/pdf_kot_template.h"
#include "widgets/preferences.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QStringList kotHeadings{QStringLiteral("Item"), QStringLiteral("Qty")};

// Adds two backend quantities, keeping whole numbers whole so the ticket prints them as the backend sent them.
Json addQuantities(const Json &a, const Json &b)
{
    if (a.is_number_integer() && b.is_number_integer())
        return a.get<qint64>() + b.get<qint64>();
    return a.get<double>() + b.get<double>();
}

[[nodiscard]] QCoro::Task<User> signedInUser()
{
    try {
        const ApiReply reply = co_await UserService::me();
        if (svc::accepted(reply))
            co_return svc::userOf(reply);
    } catch (const std::exception &e) {
        // The ticket then prints without the shop's name.
        qWarning() << "KOT: the signed-in shop could not be read:" << e.what();
    }
    co_return User{};
}

} // namespace

namespace kot {

QList<Json> linesSincePrint(const Json &items)
{
    if (!items.is_array())
        throw ReadError("\"item\": expected a list");
    QList<Json> lines;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        wire::requireObject(*it, "KOT item");
        const QString name = wire::readAsText(*it, "name");
        if (name == printedMarker)
            break;
        const Json *quantity = wire::field(*it, "quantity");
        if (!quantity || !quantity->is_number())
            throw ReadError("\"quantity\": expected a number");
        bool found = false;
        for (Json &line : lines) {
            if (wire::asText(line["name"]) == name) {
                line["qty"] = addQuantities(line["qty"], *quantity);
                found = true;
                break;
            }
        }
        if (!found)
            lines.append(Json{{"name", wire::text(name)}, {"qty", *quantity}});
    }
    // Changes that cancel out leave binary residue (0.9 + 0.2 - 1.1): judge the sum at quantity precision.
    lines.removeIf([](const Json &line) { return wire::round4(line.at("qty").get<double>()) <= 0; });
    return lines;
}

QCoro::Task<QList<Json>> getKotData(QString kotId)
{
    const Json data = co_await KOTService::getKot(kotId);
    const Json *ticket = wire::field(data, "kot");
    if (!ticket)
        throw ReadError("no KOT in the reply");
    wire::requireObject(*ticket, "KOT");
    const Json *items = wire::field(*ticket, "item");
    co_return linesSincePrint(items ? *items : Json());
}

QCoro::Task<bool> printKot(Roll roll, QString kotId, QPointer<TextController> tableNo, QString fallbackTable)
{
    const User user = co_await signedInUser();
    QList<Json> lines;
    try {
        lines = co_await getKotData(kotId);
    } catch (const std::exception &e) {
        qWarning() << "KOT: the ticket could not be read, nothing printed:" << e.what();
        co_return false;
    }
    const QString table = tableNo ? tableNo->text() : fallbackTable;
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = roll == Roll::mm80 ? PdfKotUI::generate80mmKot(now, kotHeadings, lines, table, user)
                                            : PdfKotUI::generate57mmKot(now, kotHeadings, lines, table, user);
    if (path.isEmpty())
        co_return false;

    Item marker;
    marker.name = printedMarker;
    marker.quantity = 0;
    marker.createdAt = DateTime::now();
    Kot printed;
    printed.kotId = kotId;
    printed.item = {marker};
    try {
        co_await KOTService::updateKot(printed);
    } catch (const std::exception &e) {
        // The same lines then print again next time.
        qWarning() << "KOT: the print could not be recorded:" << e.what();
    }
    co_return true;
}

QString tableNumberOf(const Order &bill)
{
    const QString table = bill.tableNo.value_or(QStringLiteral("null"));
    return table == u"-1" || table == u"null" ? QString() : table;
}

QCoro::Task<> showNewDialog(QPointer<QWidget> screen, Order bill, TextController *tableNo,
                            std::function<void()> refreshPage)
{
    Navigator *navigator = screen ? Navigator::of(screen) : nullptr;
    if (!navigator)
        co_return;
    tableNo->setText(tableNumberOf(bill));
    const std::optional<QString> size = preferences::readSize(QSettings(), preferences::defaultKot);
    auto dialog = std::make_unique<KotPrintDialog>(std::move(bill), tableNo, size, std::move(refreshPage));
    co_await navigator->showDialog(std::move(dialog), true);
}

QCoro::Task<> showKotHistory(QPointer<QWidget> screen, QString kotId)
{
    Kot ticket;
    try {
        const Json data = co_await KOTService::getKot(kotId);
        const Json *map = wire::field(data, "kot");
        if (!map)
            throw ReadError("no KOT in the reply");
        ticket = Kot::fromMap(*map);
    } catch (const std::exception &e) {
        qWarning() << "KOT history could not be read:" << e.what();
        co_return;
    }
    Navigator *navigator = screen ? Navigator::of(screen) : nullptr;
    if (!navigator)
        co_return;
    co_await navigator->showBottomSheet(std::make_unique<KotHistorySheet>(ticket), true);
}

} // namespace kot

namespace {

// The dialog starts the print and goes on without it.
[[nodiscard]] QCoro::Task<> printInBackground(kot::Roll roll, QString kotId, QPointer<TextController> tableNo,
                                              QString table)
{
    co_await kot::printKot(roll, std::move(kotId), std::move(tableNo), std::move(table));
}

} // namespace

// --- print dialog ---------------------------------------------------------------------------------------------

KotPrintDialog::KotPrintDialog(Order bill, TextController *tableNo, std::optional<QString> paperSize,
                               std::function<void()> refreshPage, QWidget *parent)
    : DialogFrame(QStringLiteral("kotPrintDialog"), QString(),
                  {.margins = QMargins(24, 20, 24, 16),
                   .spacing = 8,
                   .minimumWidth = 320,
                   .actionAlignment = Qt::AlignHCenter},
                  parent),
      m_bill(std::move(bill)), m_tableNo(tableNo), m_paperSize(std::move(paperSize)),
      m_refreshPage(std::move(refreshPage))
{
    CustomTextField2::Options options;
    options.hintText = QStringLiteral("Enter Table No (optional)");
    options.inputType = InputType::number;
    options.onsubmitted = [this](const QString &) { detach(submit(), "saving the table number"); };
    m_field = new CustomTextField2(tableNo, {}, options, this);
    m_field->setObjectName(QStringLiteral("tableNoField"));
    content()->addWidget(m_field);

    if (!m_paperSize) {
        setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; padding: 12px 8px; border: none; font-size: 16px; }"
            "QPushButton:hover, QPushButton:focus { background: rgba(0,0,0,0.06); }"));
        auto *narrow = flatButton(QStringLiteral("58mm"), QStringLiteral("tile58mm"), this);
        auto *wide = flatButton(QStringLiteral("80mm"), QStringLiteral("tile80mm"), this);
        connect(narrow, &QPushButton::clicked, this,
                [this] { detach(chooseTile(kot::Roll::mm57), "printing the KOT"); });
        connect(wide, &QPushButton::clicked, this,
                [this] { detach(chooseTile(kot::Roll::mm80), "printing the KOT"); });
        content()->addWidget(narrow);
        content()->addWidget(wide);
    } else {
        setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 10px 12px; font-size: 15px; color: ")
            + look::css(look::accent)
            + QStringLiteral("; }"
                             "QPushButton:hover, QPushButton:focus { background: rgba(0,71,255,0.08); }"));
        QPushButton *button = addAction(QStringLiteral("Submit"), QStringLiteral("submitButton"));
        connect(button, &QPushButton::clicked, this, [this] { detach(submit(), "printing the KOT"); });
    }
    setFocusProxy(m_field);
}

QCoro::Task<> KotPrintDialog::chooseTile(kot::Roll roll)
{
    if (loading())
        co_return;
    QSettings().setValue(preferences::defaultKot,
                         roll == kot::Roll::mm80 ? QStringLiteral("80mm") : QStringLiteral("57mm"));
    co_await act(roll);
}

QCoro::Task<> KotPrintDialog::submit()
{
    std::optional<kot::Roll> roll;
    if (m_paperSize == u"57mm")
        roll = kot::Roll::mm57;
    else if (m_paperSize == u"80mm")
        roll = kot::Roll::mm80;
    co_await act(roll);
}

QCoro::Task<> KotPrintDialog::act(std::optional<kot::Roll> print)
{
    // One action at a time: a double click would send a second ticket to the kitchen.
    if (loading())
        co_return;
    showLoading(true);
    QPointer<KotPrintDialog> self(this);
    const std::function<void()> refresh = m_refreshPage;
    const QString table = m_field->text();
    m_bill.tableNo = table;
    const QString kotId = m_bill.kotId.value_or(QString());
    if (print)
        detach(printInBackground(*print, kotId, m_tableNo, table), "printing the KOT");
    try {
        co_await BillingService::shared().updateBillingOrder(m_bill);
    } catch (const std::exception &e) {
        qWarning() << "KOT: the table number could not be saved with the bill:" << e.what();
        if (self)
            showLoading(false);
        co_return;
    }
    if (self)
        close();
    if (refresh)
        refresh();
}

// --- history sheet --------------------------------------------------------------------------------------------

KotHistorySheet::KotHistorySheet(const Kot &kot, QWidget *parent)
    : DialogFrame(QStringLiteral("kotHistorySheet"), QStringLiteral("KOT History"),
                  {.margins = QMargins(16, 10, 16, 10),
                   .spacing = 0,
                   .titleWeight = QFont::Bold,
                   .titleAlignment = Qt::AlignCenter,
                   .titleName = QStringLiteral("kotHistoryTitle"),
                   .titleGap = 20,
                   .shape = Shape::sheet},
                  parent)
{
    QVBoxLayout *column = content();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("kotHistoryList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    for (const Item &item : kot.item) {
        auto *row = new QWidget(list);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(5);
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        line->addStretch(1);
        const bool marker = item.name == kot::printedMarker;
        if (marker) {
            auto *icon = new QLabel(row);
            icon->setPixmap(icons::print(Qt::black).pixmap(18, 18));
            line->addWidget(icon);
        }
        QLabel *text = look::textLabel(marker ? QStringLiteral(" KOT Printed at")
                                              : item.name + QStringLiteral(" x ")
                                                    + wire::numberText(item.quantity),
                                       16, QFont::Normal, row);
        text->setObjectName(QStringLiteral("kotHistoryRow"));
        line->addWidget(text);
        line->addStretch(1);
        rowColumn->addLayout(line);
        rowColumn->addWidget(currentdate(item.createdAt, row), 0, Qt::AlignHCenter);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // the sheet's white shows through
    column->addWidget(scroll, 1);
    if (kot.item.size() < 5) {
        auto *closing = new QWidget(this);
        closing->setObjectName(QStringLiteral("kotHistoryEnd"));
        closing->setFixedHeight(50);
        column->addWidget(closing);
    }
    setMinimumHeight(qMin(600, 120 + int(kot.item.size()) * 50));
}

QStringList KotHistorySheet::rowTexts() const
{
    QStringList out;
    for (const QLabel *label : findChildren<QLabel *>(QStringLiteral("kotHistoryRow")))
        out << label->text();
    return out;
}
