/*
 * Prints kitchen order tickets (KOT) and shows the dialogs around them. showNewDialog fills the
 * table field from the bill and opens KotPrintDialog. With no default roll saved, the dialog
 * offers 58mm and 80mm tiles; with one saved, it offers a single Submit. Either path ends in
 * act(), which starts printKot in the background, saves the bill with the entered table number,
 * then closes the dialog and calls the page refresh. showKotHistory reads a ticket's history and
 * lists it in KotHistorySheet, one row per item.
 */
#include "pages/kot_print.h"

#include "app/navigator.h"
#include "services/detach.h"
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

} // namespace

namespace kot {

QCoro::Task<bool> printKot(Roll roll, QString kotId, QPointer<TextController> tableNo, QString fallbackTable)
{
    // The signed-in user is passed to the PDF template together with the ticket lines.
    const User user = co_await signedInUser();
    const Outcome<QList<Json>> lines = co_await getKotData(kotId);
    if (!lines) {
        qWarning() << "KOT: the ticket could not be read, nothing printed:" << lines.failure().what;
        co_return false;
    }
    // The live table field is preferred. The text taken when the print started is used only once
    // the controller is gone.
    const QString table = tableNo ? tableNo->text() : fallbackTable;
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = roll == Roll::mm80
                             ? PdfKotUI::generate80mmKot(now, kotHeadings, *lines, table, user)
                             : PdfKotUI::generate57mmKot(now, kotHeadings, *lines, table, user);
    // An empty path means no PDF was produced; the print is then not recorded and the result is
    // false.
    if (path.isEmpty())
        co_return false;
    const Done recorded = co_await recordPrint(kotId);
    // The same lines then print again next time.
    if (!recorded)
        qWarning() << "KOT: the print could not be recorded:" << recorded.failure().what;
    // The result is true whenever a PDF was produced, even if recording the print failed.
    co_return true;
}

QString tableNumberOf(const Order &bill)
{
    // A missing table, "-1" (an estimate) and the text "null" all give an empty field. For
    // example, "-1" becomes "" and "7" stays "7".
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
    // The stored default roll decides the dialog's form. With no stored size the dialog shows the
    // roll tiles instead of Submit.
    const std::optional<QString> size = preferences::readSize(QSettings(), preferences::defaultKot);
    auto dialog = std::make_unique<KotPrintDialog>(std::move(bill), tableNo, size, std::move(refreshPage));
    co_await navigator->showDialog(std::move(dialog), true);
}

QCoro::Task<> showKotHistory(QPointer<QWidget> screen, QString kotId)
{
    const Outcome<Kot> ticket = co_await kotHistory(kotId);
    if (!ticket) {
        qWarning() << "KOT history could not be read:" << ticket.failure().what;
        co_return;
    }
    Navigator *navigator = screen ? Navigator::of(screen) : nullptr;
    if (!navigator)
        co_return;
    // The screen pointer is checked only after the history has been read, so a screen that closed
    // in the meantime gets no sheet.
    co_await navigator->showBottomSheet(std::make_unique<KotHistorySheet>(*ticket), true);
}

} // namespace kot

namespace {

// The dialog starts the print and goes on without it.
[[nodiscard]] QCoro::Task<> printInBackground(kot::Roll roll, QString kotId, QPointer<TextController> tableNo,
                                              QString table)
{
    // This wrapper lets act() detach the print and go on to save the bill without waiting for it.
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

    // With no saved roll, the two tiles both choose the roll and start the print.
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
        // With a saved roll there is only Submit, which reuses the stored size.
        QPushButton *button = addAction(QStringLiteral("Submit"), QStringLiteral("submitButton"));
        connect(button, &QPushButton::clicked, this, [this] { detach(submit(), "printing the KOT"); });
    }
    setFocusProxy(m_field);
}

QCoro::Task<> KotPrintDialog::chooseTile(kot::Roll roll)
{
    if (loading())
        co_return;
    // Choosing a tile stores it as the default, so later dialogs show only Submit. The 58mm tile
    // stores "57mm", the value submit() reads back.
    QSettings().setValue(preferences::defaultKot,
                         roll == kot::Roll::mm80 ? QStringLiteral("80mm") : QStringLiteral("57mm"));
    co_await act(roll);
}

QCoro::Task<> KotPrintDialog::submit()
{
    std::optional<kot::Roll> roll;
    // Only "57mm" and "80mm" give a roll. Any other stored value leaves the roll empty, and act()
    // then saves the bill without printing.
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
    // The loading state stays on until the save fails or the dialog closes.
    showLoading(true);
    QPointer<KotPrintDialog> self(this);
    // The refresh callback is kept in a local so it can still run after the dialog has been closed
    // and may be gone.
    const std::function<void()> refresh = m_refreshPage;
    const QString table = m_field->text();
    // The bill is saved with the field's current text as its table number, including an empty one.
    m_bill.tableNo = table;
    const QString kotId = m_bill.kotId.value_or(QString());
    if (print)
        detach(printInBackground(*print, kotId, m_tableNo, table), "printing the KOT");
    const Done saved = co_await kot::saveBill(m_bill);
    if (!saved) {
        qWarning() << "KOT: the table number could not be saved with the bill:" << saved.failure().what;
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
        // Items named with the printed marker are shown as a print icon with "KOT Printed at"
        // instead of a name and quantity.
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
        // Each row shows the item's creation time below it, centred.
        rowColumn->addWidget(currentdate(item.createdAt, row), 0, Qt::AlignHCenter);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // the sheet's white shows through
    column->addWidget(scroll, 1);
    // Short lists of fewer than five items get an extra 50 px blank at the bottom of the sheet.
    if (kot.item.size() < 5) {
        auto *closing = new QWidget(this);
        closing->setObjectName(QStringLiteral("kotHistoryEnd"));
        closing->setFixedHeight(50);
        column->addWidget(closing);
    }
    // The sheet grows by 50 px per item from a 120 px base, up to 600. Three items give 270; ten
    // would give 620, so 600 is used.
    setMinimumHeight(qMin(600, 120 + int(kot.item.size()) * 50));
}

QStringList KotHistorySheet::rowTexts() const
{
    QStringList out;
    // The rows are found by their shared object name, so their texts come back in the order the
    // labels were created.
    for (const QLabel *label : findChildren<QLabel *>(QStringLiteral("kotHistoryRow")))
        out << label->text();
    return out;
}
