/*
 * Shows one report as a grid, together with the actions that go with it. A ReportTableCubit built
 * from the constructor's argument holds the report's type, columns, filters and look-up state.
 * Each change it signals reruns render, which either refreshes the ReportGridView or reacts to a
 * finished KOT or document look-up. The app-bar menu lists only the actions the report type
 * allows, and select checks the type again before opening the filter, KOT history or go-to
 * dialogs, or exporting through share. Dialogs are DialogFrame objects handed to the Navigator;
 * they call into the cubit, and its new state comes back through render.
 */
#include "pages/report_table.h"

#include "app/navigator.h"
#include "blocs/overloaded.h"
#include "blocs/report/report_table_cubit.h"
#include "models/order.h"
#include "models/order_type.h"
#include "pages/kot_print.h"
#include "pages/report_exports.h"
#include "platform/file_opener.h"
#include "services/detach.h"
#include "services/global.h"
#include "widgets/app_bar_button.h"
#include "widgets/card_menu.h"
#include "widgets/custom_button.h"
#include "widgets/custom_drop_down.h"
#include "widgets/custom_text_field2.h"
#include "widgets/dialog_frame.h"
#include "widgets/helpers.h"
#include "widgets/icons.h"
#include "widgets/look.h"
#include "widgets/party_type_ahead.h"
#include "widgets/report_grid_view.h"
#include "widgets/text_input.h"

#include <QAccessibleWidget>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace report;

namespace {

// The stroke colour of every icon drawn in code here and of the menu's icons.
const QColor iconGrey{0x42, 0x42, 0x42};
const QColor linkBlue{0x21, 0x96, 0xF3};

// Any type not matched below, including an unknown one, is titled as the stock report, the same
// fallback share uses.
QString titleOf(const QString &type)
{
    if (type == saleType)
        return QStringLiteral("Sale Report");
    if (type == purchaseType)
        return QStringLiteral("Purchase Report");
    if (type == expenseType)
        return QStringLiteral("Expense Report");
    if (type == estimateType)
        return QStringLiteral("Estimate Report");
    if (type == saleReturnType)
        return QStringLiteral("Sale Return Report");
    return QStringLiteral("Stock Report");
}

// A small icon drawn in code.
QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    // The 48 by 48 pixmap is drawn on a 24 by 24 grid scaled by 2. The icon functions below
    // therefore work in 24-unit coordinates, and the 2-unit pen comes out 4 pixels wide.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    p.setPen(QPen(iconGrey, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return QIcon(pixmap);
}

QIcon filterIcon()
{
    // A funnel outline: a wide top edge narrows to a spout between x 10 and 14, and the spout's
    // closing edge slopes from y 19 on the right to y 17 on the left.
    return drawn([](QPainter &p) {
        QPainterPath funnel;
        funnel.moveTo(4, 5);
        funnel.lineTo(20, 5);
        funnel.lineTo(14, 12);
        funnel.lineTo(14, 19);
        funnel.lineTo(10, 17);
        funnel.lineTo(10, 12);
        funnel.closeSubpath();
        p.drawPath(funnel);
    });
}

QIcon shareIcon()
{
    return drawn([](QPainter &p) {
        p.drawLine(QPointF(7, 12), QPointF(17, 6));
        p.drawLine(QPointF(7, 12), QPointF(17, 18));
        // The brush is set after the two lines, so only the three end dots are filled.
        p.setBrush(iconGrey);
        p.drawEllipse(QPointF(6, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(18, 6), 2.5, 2.5);
        p.drawEllipse(QPointF(18, 18), 2.5, 2.5);
    });
}

QIcon peopleIcon()
{
    return drawn([](QPainter &p) {
        p.drawEllipse(QPointF(9, 8), 3, 3);
        // Arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the
        // ellipse, a pair of shoulders under each head.
        p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(16, 8), 2.5, 2.5);
        p.drawArc(QRectF(12, 13, 10, 9), 0, 180 * 16);
    });
}

QIcon paymentIcon()
{
    return drawn([](QPainter &p) {
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
    });
}

QIcon addCircleIcon()
{
    return drawn([](QPainter &p) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
    });
}

// The dialogs' look: a title above the content, the actions in a row at the bottom right.
DialogFrame::Look dialogLook()
{
    // Action buttons are flat, blue and highlighted on hover; every report dialog is at least 420
    // px wide.
    return {.minimumWidth = 420,
            .actionStyle = QStringLiteral("QPushButton { border: none; padding: 8px 12px; font-size: 15px;"
                                          " color: ")
                           + look::css(look::focusBlue)
                           + QStringLiteral("; } QPushButton:hover { background: ")
                           + look::css(look::linkHover) + QStringLiteral("; }")};
}

// The caller fills the frame, keeps a plain pointer to it for its slots, and moves ownership into
// showDialog.
std::unique_ptr<DialogFrame> reportDialog(const QString &name, const QString &title)
{
    return std::make_unique<DialogFrame>(name, title, dialogLook());
}

QPushButton *choiceCard(const QIcon &icon, const QString &title, const char *name, QWidget *parent)
{
    // The leading spaces pad the text away from the icon, while the accessible name stays the bare
    // title.
    auto *card = new QPushButton(icon, QStringLiteral("   ") + title, parent);
    card->setObjectName(QString::fromLatin1(name));
    card->setAccessibleName(title);
    card->setIconSize(QSize(24, 24));
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 16px; font-size: 16px;"
                                       " background: white; border: 1px solid ")
                        + look::css(look::grey300)
                        + QStringLiteral("; border-radius: 4px; }"
                                         "QPushButton:hover { background: ")
                        + look::css(look::grey100) + QStringLiteral("; }"));
    return card;
}

// The menu's button keeps its menu in a property: the interface is made as the button is, before the menu
// is attached.
constexpr const char *menuProperty = "vantrelReportMenu";

QWidget *openMenuOf(const QWidget *button)
{
    // Gives the menu only while it is shown. With no property set, or with the menu hidden, the
    // button reports no open pop-up.
    auto *menu = button->property(menuProperty).value<QMenu *>();
    return menu && menu->isVisible() ? menu : nullptr;
}

QAccessibleInterface *menuButtonFactory(const QString &, QObject *object)
{
    // by name: the interface is made as the button is, before its menu is attached
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("reportMenuButton")) {
        auto *button = static_cast<QWidget *>(object);
        // The lambda looks the menu up at each query, so the interface sees a menu attached later
        // and follows it opening and closing.
        return new PopupButtonAccessible(button, [button] { return openMenuOf(button); });
    }
    // Returning null leaves every other object to Qt's usual interfaces.
    return nullptr;
}

} // namespace

// Both text controllers live as long as the page, so a number typed in the KOT history or go-to
// dialog is still there the next time that dialog opens.
ReportTable::ReportTable(tableArg argument, QWidget *parent)
    : Page(titleOf(argument.type), parent), m_invoiceNumber(new TextController(this)),
      m_goToNumber(new TextController(this))
{
    setObjectName(QStringLiteral("reportTable"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(10, 10, 10, 10);
    m_grid = new ReportGridView(body());
    column->addWidget(m_grid);

    // made after the grid, so it goes after the grid that reads its columns
    m_cubit = new ReportTableCubit(std::move(argument), this);
    // Every state change of the cubit redraws through render; the direct call below covers the
    // state the cubit starts with.
    connect(m_cubit, &CubitBase::changed, this, &ReportTable::render);
    buildMenu();
    render();
}

// This body runs before QObject deletes the children, so the cubit is closed while the grid it
// feeds still exists.
ReportTable::~ReportTable() { m_cubit->close(); }

const QString &ReportTable::type() const { return m_cubit->type(); }

const ReportColumns &ReportTable::columns() const { return m_cubit->columns(); }

const Filters &ReportTable::filters() const { return m_cubit->filters(); }

// Read from the view's model, so this is the grid last passed to setGrid rather than the cubit's
// own copy.
const ReportGrid &ReportTable::grid() const { return m_grid->gridModel()->grid(); }

void ReportTable::render()
{
    std::visit(overloaded{
                   [this](const ReportTableShown &shown) { m_grid->setGrid(shown.grid); },
                   [](const ReportLookupLoading &) {},
                   [this](const ReportKotFound &found) {
                       // A look-up dialog that is still set is handed to Navigator::popIfTop
                       // before the history opens.
                       if (m_lookupDialog)
                           Navigator::popIfTop(m_lookupDialog);
                       // a sale made straight at checkout carries no KOT id, sent as "" or absent
                       if (found.kotId.isEmpty() || found.kotId == QLatin1String("null"))
                           globalServices().infoSnackBar(QStringLiteral("kot id not available"));
                       else
                           detach(kot::showKotHistory(QPointer<QWidget>(this), found.kotId),
                                  "the KOT history");
                   },
                   [this](const ReportDocumentFound &found) {
                       // the dialog stays beneath the opened screen and shows again on the way back
                       if (found.estimate)
                           detach(openPage(QStringLiteral("/create_estimate"),
                                           EstimateBillingPageArgs{found.order, true}),
                                  "opening the estimate");
                       else
                           detach(openPage(QStringLiteral("/checkout"),
                                           CheckoutPageArgs{OrderType::sale, found.order, false}),
                                  "opening the sale");
                   },
                   [](const ReportLookupFailed &failed) {
                       // the interceptor has shown the backend's message; the dialog stays for another number
                       qWarning().noquote() << "The document was not found:" << failed.reason;
                   },
               },
               m_cubit->state());
}

// Entries depend on the report type. A sale gets Kot history, Edit, Filter and Share; an estimate
// gets Edit and Share; purchase and sale return get Filter and Share; any other type gets only
// Share. Each action's object name is the value its trigger passes to select.
void ReportTable::buildMenu()
{
    const QString &type = m_cubit->type();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("reportMenu"));
    m_menu->setStyleSheet(QStringLiteral("QMenu { background: white; padding: 6px 0; }"
                                         "QMenu::item { padding: 10px 24px 10px 16px; font-size: 15px; }"
                                         "QMenu::icon { padding-left: 8px; }"
                                         "QMenu::item:selected { background: ")
                          + look::css(look::grey200) + QStringLiteral("; color: black; }"));
    auto add = [this](const QIcon &icon, const QString &label, const QString &value) {
        QAction *action = m_menu->addAction(icon, label);
        action->setObjectName(value);
        connect(action, &QAction::triggered, this, [this, value] { select(value); });
    };
    if (type == saleType)
        add(icons::print(iconGrey), QStringLiteral("Kot history"), QStringLiteral("Kot history"));
    if (type == saleType || type == estimateType)
        add(icons::pencil(iconGrey), QStringLiteral("Edit"), QStringLiteral("edit"));
    if (type == saleType || type == purchaseType || type == saleReturnType)
        add(filterIcon(), QStringLiteral("Filter"), QStringLiteral("filter"));
    add(shareIcon(), QStringLiteral("Share"), QStringLiteral("share"));

    // A function-local static, so the accessibility factory is installed once per process, however
    // many report pages are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(menuButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The icon is three dots stacked 6 px apart around the button's centre.
    m_menuButton = new AppBarButton(QStringLiteral("reportMenuButton"), QStringLiteral("Menu"),
                                    [](QPainter &p, const QRectF &r) {
                                        p.setPen(Qt::NoPen);
                                        p.setBrush(look::grey900);
                                        const QPointF c = r.center();
                                        for (int i = -1; i <= 1; ++i)
                                            p.drawEllipse(QPointF(c.x(), c.y() + i * 6), 2.2, 2.2);
                                    });
    // Lets openMenuOf reach the menu from the button alone.
    m_menuButton->setProperty(menuProperty, QVariant::fromValue(m_menu));
    // an entry chosen by its accessible action closes the menu as a click does
    m_menu->setAccessibleName(m_menuButton->accessibleName());
    connect(m_menu, &QMenu::triggered, m_menu, &QMenu::hide);
    // The menu opens just below the button, with its right edge on the button's right edge. A 40
    // px button and a 200 px menu put the menu at x = -160 in button coordinates.
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        // a pop-up that returns at once: no nested event loop
        m_menu->popup(m_menuButton->mapToGlobal(
            QPoint(m_menuButton->width() - m_menu->sizeHint().width(), m_menuButton->height())));
    });
    addAppBarAction(m_menuButton);
    // the title centred in the bar: a blank beside the menu button makes the right side as wide as the
    // back arrow's
    centreTitle();
    // The last direct child of the app bar is taken as the blank that balances the back arrow.
    // Narrowing it by the menu button's width keeps both sides equal: a 48 px blank beside a 40 px
    // button becomes 8 px.
    if (QWidget *balance = appBar()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).last();
        balance && balance != m_menuButton)
        balance->setFixedWidth(balance->width() - m_menuButton->width());
}

// The type is checked again, so a value the menu would not offer for this report, such as filter
// on an estimate, does nothing.
void ReportTable::select(const QString &value)
{
    const QString &type = m_cubit->type();
    if (value == QLatin1String("Kot history") && type == saleType)
        _showKotHistoryDialog();
    else if (value == QLatin1String("edit") && (type == saleType || type == estimateType))
        _goToEstimateDialog();
    else if (value == QLatin1String("filter")
             && (type == saleType || type == purchaseType || type == saleReturnType))
        _showFilterDialog();
    else if (value == QLatin1String("share"))
        share();
}

// --- filters --------------------------------------------------------------------------------------------------

void ReportTable::setPartyFilter(const QString &party) { m_cubit->setPartyFilter(party); }

void ReportTable::setPaymentModeFilter(const QString &mode) { m_cubit->setPaymentModeFilter(mode); }

void ReportTable::removeFilters() { m_cubit->removeFilters(); }

// With no Navigator above this page, the dialog is never shown and the content is destroyed along
// with the coroutine's frame.
QCoro::Task<> ReportTable::showDialog(std::unique_ptr<QWidget> content, bool dismissible)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->showDialog(std::move(content), dismissible);
}

// Does nothing when no Navigator is found.
QCoro::Task<> ReportTable::openPage(QString route, std::any argument)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(std::move(route), std::move(argument));
}

// Each choice closes this dialog before opening the next, so the next dialog takes its place.
void ReportTable::_showFilterDialog()
{
    auto dialog = reportDialog(QStringLiteral("filterTypeDialog"), QStringLiteral("Select Filter Type: "));
    DialogFrame *content = dialog.get();
    auto *choices = new QWidget(content);
    choices->setFixedHeight(150);
    auto *list = new QVBoxLayout(choices);
    list->setContentsMargins(0, 0, 0, 0);
    QPushButton *party = choiceCard(peopleIcon(), QStringLiteral("Party"), "partyFilterChoice", choices);
    list->addWidget(party);
    connect(party, &QPushButton::clicked, this, [this, content] {
        content->close();
        _showFilterByPartyDialog();
    });
    // Sale returns are filtered by party only, so they get no payment mode card.
    if (m_cubit->type() != saleReturnType) {
        QPushButton *mode = choiceCard(paymentIcon(), QStringLiteral("Payment Mode"),
                                       "paymentModeFilterChoice", choices);
        list->addWidget(mode);
        connect(mode, &QPushButton::clicked, this, [this, content] {
            content->close();
            _showFilterByPaymentModeDialog();
        });
    }
    list->addStretch(1);
    dialog->content()->addWidget(choices);
    // Remove Filter is offered only while some filter is set, and it clears all of them.
    if (filters().any()) {
        QPushButton *remove = dialog->addAction(QStringLiteral("Remove Filter"),
                                                QStringLiteral("removeFilterButton"));
        connect(remove, &QPushButton::clicked, this, [this, content] {
            removeFilters();
            content->close();
        });
    }
    QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [content] { content->close(); });
    detach(showDialog(std::move(dialog), true), "the filter dialog");
}

void ReportTable::_showFilterByPartyDialog()
{
    // Created once and kept, so the typed party text survives between openings of the dialog.
    if (!_typeAheadController)
        _typeAheadController = new TextController(this);
    auto dialog = reportDialog(QStringLiteral("partyFilterDialog"),
                               QStringLiteral("Enter party name to filter"));
    DialogFrame *content = dialog.get();
    // every credit party of the report's side is offered, whatever was typed
    PartyTypeAhead::Search search = [type = m_cubit->type()](QString) {
        return ReportTableCubit::creditParties(type);
    };
    auto *row = new QHBoxLayout;
    auto *field = new PartyTypeAhead(_typeAheadController,
                                     CustomTextField2::Options{.hintText = QStringLiteral("Party")},
                                     std::move(search), content);
    field->setObjectName(QStringLiteral("partyFilterField"));
    row->addWidget(field, 1);
    auto *add = new QToolButton(content);
    add->setObjectName(QStringLiteral("addPartyButton"));
    add->setAccessibleName(QStringLiteral("Add party"));
    add->setIcon(addCircleIcon());
    add->setIconSize(QSize(24, 24));
    add->setAutoRaise(true);
    add->setCursor(Qt::PointingHandCursor);
    // Opens the party form with four empty strings and supplier as its last argument.
    connect(add, &QToolButton::clicked, this, [this] { detach(openPartyForm(), "opening the party form"); });
    row->addWidget(add);
    dialog->content()->addLayout(row);
    // A chosen party with no name sets an empty party filter.
    connect(field, &PartyTypeAhead::chosen, this, [this, content](const Party &party) {
        content->close();
        setPartyFilter(party.name.value_or(QString()));
    });
    QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [content] { content->close(); });
    QPushButton *clear = dialog->addAction(QStringLiteral("clear"), QStringLiteral("clearButton"));
    // clear removes only the party filter, unlike Remove Filter in the filter type dialog.
    connect(clear, &QPushButton::clicked, this, [this, content] {
        m_cubit->clearPartyFilter();
        content->close();
    });
    // Shown with dismissible set to false, unlike the filter type dialog.
    detach(showDialog(std::move(dialog), false), "the party filter dialog");
}

QCoro::Task<> ReportTable::openPartyForm()
{
    std::any argument = CreatePartyArguments{QString(), QString(), QString(), QString(),
                                             QStringLiteral("supplier")};
    co_await openPage(QStringLiteral("/create_party"), std::move(argument));
}

void ReportTable::_showFilterByPaymentModeDialog()
{
    // the grid follows the filter at once, so it never shows rows of a filter no longer set
    m_cubit->clearPaymentModeFilter();
    auto dialog = reportDialog(QStringLiteral("paymentModeDialog"),
                               QStringLiteral("Select Payment Method to filter"));
    DialogFrame *content = dialog.get();
    // Shared by the drop-down callback and the Submit slot, which both outlive this function; it
    // records whether a mode was picked in this dialog.
    auto chosen = std::make_shared<bool>(false);
    auto *modes = new CustomDropDownField(
        QStringList{QStringLiteral("Cash"), QStringLiteral("Bank Transfer"), QStringLiteral("UPI"),
                    QStringLiteral("Credit")},
        [this, chosen](const QString &mode) {
            *chosen = true;
            // The filter applies as soon as a mode is picked. Submit only closes the dialog, and
            // Cancel after a pick leaves the filter set.
            setPaymentModeFilter(mode);
        },
        CustomDropDownField::Options{.hintText = QStringLiteral("Payment Mode")}, content);
    modes->setObjectName(QStringLiteral("paymentModeField"));
    dialog->content()->addWidget(modes);
    QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [content] { content->close(); });
    QPushButton *submit = dialog->addAction(QStringLiteral("Submit"), QStringLiteral("submitButton"));
    connect(submit, &QPushButton::clicked, this, [content, chosen] {
        // Submit with no pick keeps the dialog open and shows an error.
        if (!*chosen) {
            globalServices().errorSnackBar(QStringLiteral("Please select a payment mode"));
            return;
        }
        content->close();
    });
    detach(showDialog(std::move(dialog), false), "the payment mode dialog");
}

// --- look-ups -------------------------------------------------------------------------------------------------

void ReportTable::_showKotHistoryDialog()
{
    auto dialog = reportDialog(QStringLiteral("kotHistoryDialog"), QStringLiteral("Enter Invoice no."));
    DialogFrame *content = dialog.get();
    auto *box = new QWidget(content);
    box->setFixedHeight(150);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Reuses m_invoiceNumber, so the last number entered is shown again.
    auto *field = new CustomTextField2(m_invoiceNumber, nullptr,
                                       CustomTextField2::Options{.inputType = InputType::decimal,
                                                                 .label = QStringLiteral("Invoice no"),
                                                                 .validator = validateAmountText},
                                       box);
    field->setObjectName(QStringLiteral("invoiceNumberField"));
    // Restricts typing to number keys, with the comma allowed by NumberKeys.
    restrictToNumber(field->lineEdit(), NumberKeys{.comma = true});
    column->addWidget(field);
    // A guarded pointer, so a dialog closed before the look-up finishes reads as null instead of
    // dangling.
    QPointer<QWidget> dialogRef(content);
    auto *submit = new CustomButton(QStringLiteral("  Submit  "), nullptr, {}, box);
    submit->setOnTap([this, dialogRef] { detach(kotHistory(dialogRef), "the KOT history look-up"); });
    submit->setObjectName(QStringLiteral("kotHistorySubmit"));
    // Pressing Enter in the field submits, just as clicking the button does.
    connect(field->lineEdit(), &QLineEdit::returnPressed, submit, &QAbstractButton::click);
    column->addWidget(submit, 0, Qt::AlignHCenter);
    dialog->content()->addWidget(box);
    detach(showDialog(std::move(dialog), true), "the KOT history dialog");
}

// Records the dialog first, so render can pop it when the cubit reports a found KOT.
QCoro::Task<> ReportTable::kotHistory(QPointer<QWidget> dialog)
{
    m_lookupDialog = dialog;
    co_await m_cubit->kotHistory(m_invoiceNumber->text());
}

void ReportTable::_goToEstimateDialog()
{
    // Estimate reports look up estimates and every other type looks up sales; select lets only
    // sale and estimate reports reach here.
    const bool estimate = m_cubit->type() == estimateType;
    auto dialog = reportDialog(QStringLiteral("goToDialog"),
                               estimate ? QStringLiteral("Go to Estimate") : QStringLiteral("Go to Sale"));
    DialogFrame *content = dialog.get();
    auto *box = new QWidget(content);
    box->setFixedHeight(100);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *field = new CustomTextField2(
        m_goToNumber, nullptr,
        CustomTextField2::Options{.inputType = InputType::decimal,
                                  .label = estimate ? QStringLiteral("Enter Estimate no")
                                                    : QStringLiteral("Enter Invoice no"),
                                  .validator = validateAmountText},
        box);
    field->setObjectName(QStringLiteral("goToNumberField"));
    column->addWidget(field);
    column->addSpacing(20);
    auto *links = new QHBoxLayout;
    // Flat, borderless text buttons in the focus blue at 16 px.
    auto link = [box](const QString &caption, const char *name) {
        QPushButton *button = flatButton(caption, QString::fromLatin1(name), box);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: ")
                              + look::css(look::focusBlue) + QStringLiteral("; font-size: 16px; }"));
        return button;
    };
    QPushButton *submit = link(QStringLiteral("Submit"), "goToSubmit");
    QPushButton *cancel = link(QStringLiteral("Cancel"), "goToCancel");
    links->addStretch(1);
    links->addWidget(submit);
    // Puts 150 px between Submit and Cancel; the stretches on both sides centre the pair.
    links->addSpacing(150);
    links->addWidget(cancel);
    links->addStretch(1);
    column->addLayout(links);
    // Submit leaves the dialog open; the cubit's answer arrives through render.
    connect(submit, &QPushButton::clicked, this, [this] { detach(goToEstimate(), "the go-to look-up"); });
    connect(cancel, &QPushButton::clicked, this, [content] { content->close(); });
    dialog->content()->addWidget(box);
    QLineEdit *edit = field->lineEdit();
    // Focus is set from the event loop, after showDialog below has run.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    detach(showDialog(std::move(dialog), true), "the go-to dialog");
}

QCoro::Task<> ReportTable::goToEstimate() { co_await m_cubit->goTo(m_goToNumber->text()); }

// Picks the export by report type, with any unmatched type taking the stock export. On failure the
// reason is shown and an empty path returned. On success the path is announced, handed to the
// default application and returned.
QString ReportTable::share()
{
    const QString &type = m_cubit->type();
    const ReportColumns &reportColumns = m_cubit->columns();
    QString error;
    QString path;
    if (type == saleType)
        path = saleExcelReport(reportColumns, &error);
    else if (type == purchaseType)
        path = PurchaseExcelReport(reportColumns, &error);
    else if (type == estimateType)
        path = estimateExcelReport(reportColumns, &error);
    else if (type == saleReturnType)
        path = saleReturnExcelReport(reportColumns, &error);
    else if (type == expenseType)
        path = ExpenseExcelReport(m_cubit->expenses(), &error);
    else
        path = STOCKExcelReport(m_cubit->products(), &error);
    if (path.isEmpty()) {
        globalServices().errorSnackBar(error);
        return QString();
    }
    globalServices().documentSnackBar(QStringLiteral("Downloaded at ") + path, path);
    // a desktop has no share sheet: the file goes to its default application
    if (!platform::FileOpener::instance().open(path))
        qWarning().noquote() << "No application opened" << path;
    return path;
}
