/*
 * Shows the shop's online orders as a two-column grid of cards and lets pending ones be accepted
 * or rejected. Orders come from OnlineOrderCubit; onCubitChanged stores the loaded list in
 * m_allOrders and the visible subset in m_shownOrders, and render rebuilds every card from
 * m_shownOrders. The status box either reloads (ALL) or filters by the status of each order's
 * first line, and the two date pickers filter m_allOrders by creation date. Accept and Reject go
 * through settle to the cubit, whose settled state removes that order from both lists. ListArea
 * switches between progress, a failure with "Retry", and the filters with the grid.
 */
#include "pages/online_order_list.h"

#include "blocs/online_order/online_order_cubit.h"
#include "blocs/overloaded.h"
#include "services/detach.h"
#include "widgets/custom_button.h"
#include "widgets/custom_date_picker.h"
#include "widgets/custom_drop_down.h"
#include "widgets/list_area.h"
#include "widgets/look.h"
#include "widgets/pdf_drawing.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor grey{0x75, 0x75, 0x75};
const QColor receiptOrange{0xFB, 0x8C, 0x00};
// The date pickers only offer days within this range.
const QDate firstPickable{2000, 1, 1};
const QDate lastPickable{2101, 1, 1};

// Texts scale with the window: a unit of 1 at 800 pixels of height.
qreal unitOf(const QWidget *w) { return std::clamp(w->height() / 800.0, 0.8, 1.4); }

// Titles in the bundled Open Sans Bold, secondary texts in Open Sans Regular (the rupee sign falls back).
QFont cardFont(qreal pixels, bool bold)
{
    // The family and weight come from pdfdoc::font; its point size is replaced by a pixel size
    // rounded to the nearest whole number, with a minimum of 1, e.g. 16 × 1.2 = 19.2 gives 19 px.
    QFont f = pdfdoc::font(10, bold);
    f.setPixelSize(std::max(1, int(pixels + 0.5)));
    f.setHintingPreference(QFont::PreferDefaultHinting);
    return f;
}

// One line, cut with an ellipsis to the width it gets.
class ElidedLabel : public QLabel {
public:
    // Ignoring the horizontal size hint lets the layout squeeze the label below its text width,
    // down to 40 px; the full text stays available as the tooltip and accessible name.
    ElidedLabel(const QString &text, const QFont &font, QWidget *parent) : QLabel(parent), m_full(text)
    {
        setFont(font);
        setTextFormat(Qt::PlainText);
        setAccessibleName(text);
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The label is elided again from m_full on each resize rather than from the shown text, so
        // a label that widens gets its full text back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

// The orange receipt icon of a card.
class ReceiptIcon : public QWidget {
public:
    explicit ReceiptIcon(int size, QWidget *parent) : QWidget(parent) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width(), h = height();
        QPainterPath paper;
        // The outline runs across the top and down the right edge, then draws four teeth along the
        // bottom from right to left. For i = 0 the tooth rises to (0.725w, 0.84h) and drops to
        // (0.65w, 0.92h); for i = 3 it ends at (0.2w, 0.92h), the bottom-left corner.
        paper.moveTo(w * 0.2, h * 0.08);
        paper.lineTo(w * 0.8, h * 0.08);
        paper.lineTo(w * 0.8, h * 0.92);
        for (int i = 0; i < 4; ++i) {
            const qreal x = w * 0.8 - (i + 0.5) * w * 0.15;
            paper.lineTo(x, h * 0.84);
            paper.lineTo(x - w * 0.075, h * 0.92);
        }
        paper.lineTo(w * 0.2, h * 0.92);
        paper.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(receiptOrange);
        p.drawPath(paper);
        // The white rules are 6% of the icon's height thick, with a minimum of 1 px, and sit at
        // 30%, 47% and 64% of the height.
        p.setPen(QPen(Qt::white, std::max(1.0, h * 0.06)));
        for (qreal y : {0.3, 0.47, 0.64})
            p.drawLine(QPointF(w * 0.33, h * y), QPointF(w * 0.67, h * y));
    }
};

// A white card with a soft outline.
class OrderCard : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(look::grey300, 1));
        p.setBrush(Qt::white);
        // A half-pixel inset keeps the 1-px outline inside the widget, so the rounded edge is not
        // clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The first ten characters of createdAt are the "yyyy-MM-dd" part that dateFilterData parses; a
// missing createdAt gives an empty text, which never parses.
QString dateOf(const OnlineOrder &order) { return order.createdAt.value_or(QString()).left(10); }

} // namespace

// The items of the status box, in order. "ALL" reloads, PENDING and CONFIRMED hide the date row,
// and every choice other than ALL filters by its lowercase form.
const QStringList OnlineOrderList::statusChoices{QStringLiteral("ALL"),       QStringLiteral("PENDING"),
                                                 QStringLiteral("CONFIRMED"), QStringLiteral("ON THE WAY"),
                                                 QStringLiteral("DELIVERED"), QStringLiteral("COMPLETED"),
                                                 QStringLiteral("RETURNED"),  QStringLiteral("REJECTED")};

// The widgets are built once here. m_listView is handed to ListArea, which shows it in place of
// progress or a failure. render() at the end applies the initial state: date row visible and "No
// data found!" while there are no orders.
OnlineOrderList::OnlineOrderList(QWidget *parent)
    : Page(QStringLiteral("Order Lists"), parent), m_cubit(new OnlineOrderCubit(this))
{
    setObjectName(QStringLiteral("onlineOrderList"));
    centreTitle();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);

    m_listView = new QWidget;
    m_listView->setObjectName(QStringLiteral("onlineOrdersView"));
    auto *column = new QVBoxLayout(m_listView);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(12);

    auto *statusFrame = new QFrame(m_listView);
    statusFrame->setObjectName(QStringLiteral("statusFrame"));
    statusFrame->setStyleSheet(QStringLiteral("QFrame#statusFrame { border: 1px solid ")
                               + look::css(look::grey400)
                               + QStringLiteral("; border-radius: 10px; background: white; }"));
    auto *statusLayout = new QHBoxLayout(statusFrame);
    statusLayout->setContentsMargins(12, 4, 12, 4);
    m_statusBox = new NamedComboBox(QStringLiteral("Order status"), statusFrame);
    m_statusBox->setObjectName(QStringLiteral("statusDropDown"));
    m_statusBox->addItems(statusChoices);
    m_statusBox->setFrame(false);
    m_statusBox->setMinimumHeight(36);
    statusLayout->addWidget(m_statusBox);
    // activated fires on every pick made by the user, including the status already chosen, so
    // choosing it again filters again.
    connect(m_statusBox, &QComboBox::activated, this,
            [this](int index) { chooseStatus(m_statusBox->itemText(index)); });
    column->addWidget(statusFrame);

    m_dateRow = new QWidget(m_listView);
    m_dateRow->setObjectName(QStringLiteral("dateRow"));
    auto *dates = new QHBoxLayout(m_dateRow);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(16);
    auto makeBox = [this](const QString &hint, const char *name, void (OnlineOrderList::*picked)(QDate)) {
        auto *box = new CustomDatePicker(
            [this, picked](QDate d) { (this->*picked)(d); }, {}, {},
            CustomDatePicker::Options{.hintText = hint, .firstDate = firstPickable, .lastDate = lastPickable},
            m_dateRow);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    m_startBox = makeBox(startHint, "startDateBox", &OnlineOrderList::pickStart);
    m_endBox = makeBox(endHint, "endDateBox", &OnlineOrderList::pickEnd);
    dates->addWidget(m_startBox, 1);
    dates->addWidget(m_endBox, 1);
    column->addWidget(m_dateRow);

    m_empty = look::textLabel(QStringLiteral("No data found!"), cardFont(18, true), Qt::black, m_listView);
    m_empty->setObjectName(QStringLiteral("noOrders"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);

    m_grid = new QScrollArea(m_listView);
    m_grid->setObjectName(QStringLiteral("orderGrid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setWidgetResizable(true);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_grid, 1);
    m_views = new ListArea(QStringLiteral("onlineOrders"), m_listView, body());
    // The first child of the progress view, if there is one, gets the accessible name "Loading".
    if (auto *spinner = m_views->progressView()->findChild<QWidget *>())
        spinner->setAccessibleName(QStringLiteral("Loading"));
    outer->addWidget(m_views);
    connect(m_views, &ListArea::retryRequested, this, &OnlineOrderList::getOrderHistory);

    connect(m_cubit, &CubitBase::changed, this, &OnlineOrderList::onCubitChanged);
    render();
}

OnlineOrderList::~OnlineOrderList() = default;

// The orders are loaded again each time the page is shown.
void OnlineOrderList::onShown() { getOrderHistory(); }

void OnlineOrderList::dispose() { m_cubit->close(); }

QWidget *OnlineOrderList::card(int index) const
{
    if (!m_grid->widget())
        return nullptr;
    // render names each card "orderCard:<i>", where i is its position in m_shownOrders, so indices
    // follow the list as it was last drawn.
    return m_grid->widget()->findChild<QWidget *>(QStringLiteral("orderCard:%1").arg(index));
}

qint64 OnlineOrderList::totalOf(const OnlineOrder &order)
{
    qint64 total = 0;
    // A line that lacks quantity or price adds 0, so lines of 3 × 120 and 2 × (no price) total
    // 360.
    for (const Items &line : order.items.value_or(QList<Items>{}))
        total += line.quantity.value_or(0) * line.productPrice.value_or(0);
    return total;
}

void OnlineOrderList::getOrderHistory() { detach(m_cubit->getOrderHistory(), "loading the online orders"); }

void OnlineOrderList::onCubitChanged()
{
    // Kept up to date on every state change so that settle ignores presses while a load or settle
    // is running.
    m_loading = std::holds_alternative<OnlineOrderLoading>(m_cubit->state());
    std::visit(overloaded{
                   [](const OnlineOrderInitial &) {},
                   [this](const OnlineOrderLoading &) { m_views->showProgress(); },
                   [this](const OnlineOrderListRender &loaded) {
                       // A fresh load shows every loaded order; the status and date filters are
                       // not reapplied here.
                       m_allOrders = loaded.orders;
                       m_shownOrders = m_allOrders;
                       render();
                       m_views->showList();
                   },
                   [this](const OnlineOrderSettled &settled) {
                       const int index = settled.index;
                       // The shown list drops the entry only when the index still holds that id,
                       // since the list may have been re-filtered since the card was built; the
                       // full list always drops every order with that id.
                       if (index >= 0 && index < m_shownOrders.size()
                           && m_shownOrders[index].id == settled.id)
                           m_shownOrders.removeAt(index);
                       m_allOrders.removeIf([&settled](const OnlineOrder &o) { return o.id == settled.id; });
                       render();
                       m_views->showList();
                   },
                   // The order stays in the lists; "Retry" loads them again as they now stand.
                   [this](const OnlineOrderError &error) { m_views->showFailure(error.message); },
               },
               m_cubit->state());
}

void OnlineOrderList::chooseStatus(const QString &status)
{
    m_status = status;
    // ALL shows the orders already held straight away, then asks for a fresh list, which replaces
    // them when it arrives.
    if (status == u"ALL") {
        m_dateRowVisible = true;
        m_shownOrders = m_allOrders;
        render();
        getOrderHistory();
        return;
    }
    // Only the row's visibility changes here; the status filter itself never looks at dates.
    m_dateRowVisible = status != u"PENDING" && status != u"CONFIRMED";
    filterData();
}

void OnlineOrderList::filterData()
{
    // Matching is against the lowercase form of the status, e.g. "ON THE WAY" matches "on the
    // way". An order without items, or with an empty item list, never matches.
    const QString wanted = m_status.toLower();
    m_shownOrders.clear();
    for (const OnlineOrder &order : m_allOrders) {
        if (order.items && !order.items->isEmpty() && order.items->first().status == wanted)
            m_shownOrders.append(order);
    }
    render();
}

void OnlineOrderList::pickStart(QDate date)
{
    // The stored start is one day before the pick and the stored end one day after it, because
    // dateFilterData compares strictly: picking the 10th and the 12th stores the 9th and the 13th,
    // so orders from the 10th to the 12th inclusive pass.
    m_startText = date.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // The box shows the text, and opens on today again next time.
    m_startBox->setValue(std::nullopt);
    m_startBox->textField()->setValue(m_startText);
    dateFilterData();
}

void OnlineOrderList::pickEnd(QDate date)
{
    m_endText = date.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    m_endBox->setValue(std::nullopt);
    m_endBox->textField()->setValue(m_endText);
    dateFilterData();
}

void OnlineOrderList::dateFilterData()
{
    // No filtering happens until both dates have been picked, because a text equal to its hint
    // means nothing was chosen.
    if (m_startText == startHint || m_endText == endHint)
        return;
    const QDate after = QDate::fromString(m_startText, QStringLiteral("yyyy-MM-dd"));
    const QDate before = QDate::fromString(m_endText, QStringLiteral("yyyy-MM-dd"));
    // The filter starts again from m_allOrders, so it replaces a status filter instead of
    // narrowing it.
    m_shownOrders.clear();
    for (const OnlineOrder &order : m_allOrders) {
        // An order whose date part is missing or does not parse is left out.
        const QDate created = QDate::fromString(dateOf(order), QStringLiteral("yyyy-MM-dd"));
        if (created.isValid() && created > after && created < before)
            m_shownOrders.append(order);
    }
    render();
}

void OnlineOrderList::orderAccept(QString id, int index) { settle(std::move(id), index, true); }

void OnlineOrderList::orderReject(QString id, int index) { settle(std::move(id), index, false); }

void OnlineOrderList::settle(QString id, int index, bool accept)
{
    // While the cubit is loading, presses on Accept and Reject are ignored.
    if (m_loading)
        return;
    // The outcome reaches the page later through onCubitChanged, as a settled state or an error.
    detach(m_cubit->settle(std::move(id), index, accept),
           accept ? "accepting an online order" : "rejecting an online order");
}

void OnlineOrderList::render()
{
    m_dateRow->setVisible(m_dateRowVisible);
    const bool none = m_shownOrders.isEmpty();
    m_empty->setVisible(none);
    m_grid->setVisible(!none);

    // A fresh grid: nothing of the last one stays behind.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderGridContent"));
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, Qt::white);
    content->setPalette(pal);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Order i goes to row i / 2 and column i % 2.
    for (int i = 0; i < m_shownOrders.size(); ++i)
        grid->addWidget(cardInfo(m_shownOrders[i], i, content), i / 2, i % 2, Qt::AlignTop);
    // The stretch row after the last row of cards keeps the cards at the top: 5 orders fill rows 0
    // to 2 and row 3 stretches; 4 orders fill rows 0 and 1 and row 2 stretches.
    grid->setRowStretch(int(m_shownOrders.size() + 1) / 2, 1);
    // takeWidget hands back the old content, which is deleted together with all its cards;
    // setWidget then gives the new content to the scroll area.
    delete m_grid->takeWidget();
    m_grid->setWidget(content);
}

QWidget *OnlineOrderList::cardInfo(const OnlineOrder &order, int index, QWidget *parent)
{
    // Sizes scale with the window: at 1000 px of height u is 1.25, so the 16 px title becomes 20
    // px; u stays between 0.8 and 1.4.
    const qreal u = unitOf(this);
    auto *card = new OrderCard(parent);
    card->setObjectName(QStringLiteral("orderCard:%1").arg(index));
    const QString id = order.id.value_or(QString());
    card->setAccessibleName(QStringLiteral("Order #") + id);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(int(16 * u), int(12 * u), int(16 * u), int(12 * u));
    column->setSpacing(int(8 * u));

    auto *head = new QHBoxLayout;
    head->setSpacing(int(8 * u));
    head->addWidget(new ReceiptIcon(int(26 * u), card));
    auto *number = new ElidedLabel(QStringLiteral("#") + id, cardFont(16 * u, true), card);
    number->setObjectName(QStringLiteral("orderId"));
    head->addWidget(number, 1);
    auto *date = look::textLabel(dateOf(order), cardFont(13 * u, false), grey, card);
    date->setObjectName(QStringLiteral("orderDate"));
    head->addWidget(date);
    column->addLayout(head);

    for (const Items &line : order.items.value_or(QList<Items>{})) {
        auto *name = new ElidedLabel(line.productName.value_or(QString()), cardFont(15 * u, true), card);
        name->setObjectName(QStringLiteral("lineName"));
        column->addWidget(name);
        auto *figures = new QHBoxLayout;
        const qint64 quantity = line.quantity.value_or(0);
        // A missing quantity shows as 0, and the line price is quantity × unit price with a
        // missing price counted as 0, matching totalOf.
        auto *qty = look::textLabel(QStringLiteral("qty: ") + QString::number(quantity),
                                    cardFont(13 * u, false), grey, card);
        qty->setObjectName(QStringLiteral("lineQuantity"));
        auto *price = look::textLabel(QStringLiteral("Price: ") + look::rupee
                                          + QString::number(quantity * line.productPrice.value_or(0)),
                                      cardFont(13 * u, false), grey, card);
        price->setObjectName(QStringLiteral("linePrice"));
        figures->addWidget(qty);
        figures->addStretch(1);
        figures->addWidget(price);
        column->addLayout(figures);
    }

    auto *total = look::textLabel(QStringLiteral("Total price: ") + look::rupee
                                      + QString::number(totalOf(order)),
                                  cardFont(15 * u, true), Qt::black, card);
    total->setObjectName(QStringLiteral("orderTotal"));
    column->addWidget(total, 0, Qt::AlignRight);

    // The buttons depend on the chosen status filter, not on each order's own status.
    if (m_status == u"PENDING") {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(int(8 * u));
        const CustomButton::Options small{
            .padding = QMargins(8, 4, 8, 4), .textStyle = TextStyle{.fontSize = 18 * u}, .margin = 0};
        auto *accept = new CustomButton(
            QStringLiteral("Accept"), [this, id, index] { orderAccept(id, index); }, small, card);
        accept->setObjectName(QStringLiteral("acceptButton"));
        // Reject uses the same size options as Accept, drawn as an outline.
        CustomButton::Options outlined = small;
        outlined.buttonType = ButtonType::outlined;
        auto *reject = new CustomButton(
            QStringLiteral("Reject"), [this, id, index] { orderReject(id, index); }, outlined, card);
        reject->setObjectName(QStringLiteral("rejectButton"));
        for (CustomButton *b : {accept, reject}) {
            // Two share the card's width, far narrower than the shared button's own minimum.
            b->setMinimumWidth(60);
            b->setFixedHeight(int(44 * u));
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            buttons->addWidget(b, 1);
        }
        column->addLayout(buttons);
    }
    return card;
}
