#pragma once
// The kitchen order ticket of a pending bill: the print dialog with the bill's table number, the print of every
// change since the last print, and the history sheet of all its lines.
//
// A print is recorded in the ticket itself by a marker line named "Printed" (quantity 0), so the next print starts
// after it. The marker goes in only once the document has been written, so lines that did not print print again.
#include "blocs/Kot/kot_print.h"
#include "models/kot.h"
#include "models/order.h"
#include "models/wire.h"
#include "widgets/dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CustomTextField2;
class TextController;

namespace kot {

enum class Roll { mm57, mm80 };

// Makes and opens the ticket of the changes since the last print, then records the print. The table number is
// the controller's text once the lines are in (`fallbackTable` when the controller has gone). True when printed.
[[nodiscard]] QCoro::Task<bool> printKot(Roll roll, QString kotId, QPointer<TextController> tableNo,
                                         QString fallbackTable);

// The table number the print dialog starts with: the bill's, with "-1", "null" and none shown as empty.
QString tableNumberOf(const Order &bill);

} // namespace kot

// The print dialog's content: the table-number field, then either the two paper tiles (no size chosen yet) or
// "Submit" (print on the chosen size). Each action saves the table number with the bill, closes the dialog once
// the backend has taken it and reloads the list.
class KotPrintDialog : public DialogFrame {
    Q_OBJECT
public:
    KotPrintDialog(Order bill, TextController *tableNo, std::optional<QString> paperSize,
                   std::function<void()> refreshPage, QWidget *parent = nullptr);

    CustomTextField2 *field() const { return m_field; }
    bool busy() const { return loading(); }

    // The tiles store their size ("58mm" stores "57mm") and print on it; submit prints on the stored size, if any.
    [[nodiscard]] QCoro::Task<> chooseTile(kot::Roll roll);
    [[nodiscard]] QCoro::Task<> submit();

private:
    [[nodiscard]] QCoro::Task<> act(std::optional<kot::Roll> print);

    Order m_bill;
    QPointer<TextController> m_tableNo;
    std::optional<QString> m_paperSize;
    std::function<void()> m_refreshPage;
    CustomTextField2 *m_field = nullptr;
};

// The history sheet: every line of the ticket in stored order, markers included.
class KotHistorySheet : public DialogFrame {
    Q_OBJECT
public:
    explicit KotHistorySheet(const Kot &kot, QWidget *parent = nullptr);

    // The row texts, top to bottom ("Tea x 2.0", " KOT Printed at").
    QStringList rowTexts() const;
};

namespace kot {

// Opens the print dialog for a bill over the screen.
[[nodiscard]] QCoro::Task<> showNewDialog(QPointer<QWidget> screen, Order bill, TextController *tableNo,
                                          std::function<void()> refreshPage);
// Fetches the ticket and shows its history sheet; nothing opens when it cannot be fetched.
[[nodiscard]] QCoro::Task<> showKotHistory(QPointer<QWidget> screen, QString kotId);

} // namespace kot
