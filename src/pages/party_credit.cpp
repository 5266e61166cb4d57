/*
 * Shows one party's credit ledger as dated bubbles over a bottom bar that holds the balance and
 * the "Received" and "Given" buttons. PartyCreditPage redraws in render() on each change signal of
 * its SpecificPartyCubit: progress, a failure, or the entries and the balance. Reading starts in
 * onShown through fetchdata, which also fetches the signed-in shop for the reminder. Both buttons
 * open an AmountSheet whose confirm fills _specificPartyInput and asks the cubit to add it, and a
 * long press on a bubble opens an edit/delete menu whose actions wait for EditDeleteMenu::allowed.
 * customerSide() picks the customer or the supplier call at every cubit request.
 */
#include "pages/party_credit.h"

#include "app/assets.h"
#include "app/navigator.h"
#include "blocs/overloaded.h"
#include "blocs/party_ledger/ledger_cubit.h"
#include "models/wire.h"
#include "platform/url_opener.h"
#include "services/detach.h"
#include "services/global.h"
#include "widgets/custom_button.h"
#include "widgets/custom_text_field2.h"
#include "widgets/dialog_frame.h"
#include "widgets/edit_delete_menu.h"
#include "widgets/helpers.h"
#include "widgets/list_area.h"
#include "widgets/look.h"
#include "widgets/text_input.h"
#include "widgets/whatsapp_reminder.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The green marks "Settle" entries and an advance balance, and the red marks other entries and the
// amount due; the two fills are the backgrounds of the action buttons.
const QColor settleGreen{0x4C, 0xAF, 0x50};
const QColor creditRed{0xF4, 0x43, 0x36};
const QColor settleFill{0xE8, 0xF5, 0xE9};
const QColor creditFill{0xFF, 0xEB, 0xEE};
// The bar's fixed height has to fit the balance line and the button row, with its 12-pixel margins
// and spacing.
constexpr int bottomBarHeight = 150;

// The modes compared with an entry's first payment, and also the modes the "Received" and "Given"
// buttons write into a new entry.
const QString settleMode = QStringLiteral("Settle");
const QString creditMode = QStringLiteral("Credit");
const QString amountAboveZero = QStringLiteral("Enter an amount above 0");

// QLabel paints its text with the WindowText role, so the label's palette is copied, changed in
// that one role and set back.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The mode of an entry's first payment; "" without one.
QString firstMode(const Order &entry)
{
    // A missing payment list and an empty one both give the empty text, so such an entry is drawn
    // as a credit.
    if (!entry.modeOfPayment || entry.modeOfPayment->isEmpty())
        return QString();
    // A first payment whose "mode" is absent or not a JSON string also gives the empty text.
    const Json *mode = wire::field(entry.modeOfPayment->first(), "mode");
    return mode && mode->is_string() ? QString::fromStdString(mode->get<std::string>()) : QString();
}

// The amount of the first "Credit" payment, else the entry's total, in number text.
QString amountOf(const Order &entry)
{
    // Only the first payment whose mode is exactly "Credit" counts. If it has no amount, the text
    // is "null".
    for (const Json &payment : entry.modeOfPayment.value_or(QList<Json>())) {
        const Json *mode = wire::field(payment, "mode");
        if (mode && mode->is_string() && mode->get<std::string>() == "Credit") {
            const Json *amount = wire::field(payment, "amount");
            return amount ? wire::asText(*amount) : QStringLiteral("null");
        }
    }
    // With no "Credit" payment, for example an entry that has only a "Settle" payment, the total
    // shows, and "null" shows when there is no total either.
    return entry.total.value_or(QStringLiteral("null"));
}

// Newest first: each position takes the newest of the entries at and after it.
QList<Order> newestFirst(QList<Order> entries)
{
    // Each pass over j swaps in any later entry newer than the one at i. Times 1,3,2 become 3,1,2
    // and then 3,2,1. An entry without createdAt counts as a default DateTime.
    for (qsizetype i = 0; i < entries.size(); ++i)
        for (qsizetype j = i + 1; j < entries.size(); ++j)
            if (entries[j].createdAt.value_or(DateTime()) > entries[i].createdAt.value_or(DateTime()))
                entries.swapItemsAt(i, j);
    return entries;
}

// Not a number, or not above 0: the message shown under an amount field.
std::optional<QString> amountProblem(const QString &text)
{
    // Surrounding spaces are ignored. Text the strict parser rejects gets the shared not-a-number
    // message, and "0" or "-5" get amountAboveZero.
    const std::optional<double> value = wire::parseStrictNumber(text.trimmed());
    if (!value)
        return amountMessages::notNumber;
    if (*value <= 0)
        return amountAboveZero;
    return std::nullopt;
}

// "Received" and "Given": a picture and a caption on a light card with a border of the caption's colour.
class LedgerActionButton : public QAbstractButton {
public:
    LedgerActionButton(const QString &caption, const QString &picture, QColor colour, QColor fill,
                       QWidget *parent)
        : QAbstractButton(parent), m_picture(picture), m_colour(colour), m_fill(fill)
    {
        setText(caption);
        setAccessibleName(caption);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = font();
        f.setPixelSize(18);
        f.setWeight(QFont::DemiBold);
        setFont(f);
    }

    QSize sizeHint() const override { return {160, 60}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The card is pulled in by a pixel on each side so the border stroke, which is centred on
        // the edge, is not cut off by the widget's bounds.
        const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Focus thickens the border from 1.5 to 2.5, and a pressed button darkens its fill by 6
        // percent.
        p.setPen(QPen(m_colour, hasFocus() ? 2.5 : 1.5));
        p.setBrush(isDown() ? m_fill.darker(106) : m_fill);
        p.drawRoundedRect(card, look::radius, look::radius);
        // A picture that fails to load gives a null pixmap of width 0, so the caption is then
        // centred alone.
        const QPixmap image = QPixmap(m_picture).scaled(30, 30, Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation);
        // The picture, a 10-pixel gap and the caption are centred as one group. On a widget 200
        // wide with a 30-pixel picture and an 80-pixel caption, the group is 120 wide, starts at
        // x=40, and the caption starts at x=80.
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int width = image.width() + 10 + textWidth;
        int x = (this->width() - width) / 2;
        p.drawPixmap(x, (height() - image.height()) / 2, image);
        x += image.width() + 10;
        p.setPen(m_colour);
        // The text box gets two pixels beyond the measured advance, so the last glyph has room.
        p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_picture;
    QColor m_colour;
    QColor m_fill;
};

// The two amount sheets: a title, the field with the hint "₹" and "Confirm". Confirm (or Enter in the field)
// hands over the typed amount when it is a number above 0 and closes the sheet; otherwise the field says why
// and the sheet stays open with its text.
class AmountSheet : public DialogFrame {
public:
    // The controller holds the typed text, and this constructor does not take ownership of it.
    // addAmount passes the page's own controller, and enterAmount passes a new one that it parents
    // to the sheet.
    AmountSheet(const QString &title, int titleSize, const QString &name, TextController *controller,
                std::function<void(double)> confirmed)
        : DialogFrame(name, title,
                      {.titlePixelSize = titleSize,
                       .titleWeight = QFont::Bold,
                       .titleAlignment = Qt::AlignCenter,
                       .titleName = QStringLiteral("amountSheetTitle")}),
          m_confirmed(std::move(confirmed))
    {
        QVBoxLayout *column = content();

        CustomTextField2::Options options;
        options.hintText = look::rupee;
        options.inputType = InputType::decimal;
        // The validator is what puts amountProblem's message under the field.
        options.validator = amountProblem;
        // Enter in the field runs the same confirm() as the button.
        options.onsubmitted = [this](const QString &) { confirm(); };
        m_field = new CustomTextField2(controller, {}, options, this);
        m_field->setObjectName(QStringLiteral("amountField"));
        // A "-" and a "," get in, so that their messages show.
        restrictToNumber(m_field->lineEdit(), NumberKeys{.minus = true, .comma = true});
        m_field->lineEdit()->setAlignment(Qt::AlignCenter);
        column->addWidget(m_field);

        m_confirm = new CustomButton(
            QStringLiteral("Confirm"), [this] { confirm(); }, {}, this);
        m_confirm->setObjectName(QStringLiteral("confirmAmount"));
        column->addWidget(m_confirm, 0, Qt::AlignHCenter);
        // Focus given to the sheet goes on to the line edit.
        setFocusProxy(m_field->lineEdit());
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // The field takes focus on every show, so typing can start at once.
        m_field->lineEdit()->setFocus();
    }

private:
    void confirm()
    {
        // A failed validation leaves the sheet open with its text and the message showing.
        if (!m_field->validate())
            return;
        // The dereference relies on validate() having accepted this trimmed text through
        // amountProblem, which only passes text the strict parser reads.
        const double amount = *wire::parseStrictNumber(m_field->text().trimmed());
        // The callback runs before the sheet closes, and only for an amount above 0.
        m_confirmed(amount);
        close();
    }

    std::function<void(double)> m_confirmed;
    CustomTextField2 *m_field;
    CustomButton *m_confirm;
};

} // namespace

// --- LedgerBubble ---------------------------------------------------------------------------------------------

LedgerBubble::LedgerBubble(const Order &entry, QWidget *parent)
    : QWidget(parent), m_entry(entry), m_settles(firstMode(entry) == settleMode)
{
    setObjectName(QStringLiteral("ledgerEntry"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(15);
    // An entry without createdAt shows the current date.
    m_date = currentdate(entry.createdAt.value_or(DateTime::now()), this);
    m_date->setObjectName(QStringLiteral("entryDate"));
    column->addWidget(m_date, 0, Qt::AlignHCenter);
    column->addSpacing(15);

    const QColor c = colour();
    m_bubble = new QFrame(this);
    m_bubble->setObjectName(QStringLiteral("entryBubble"));
    m_bubble->setFixedHeight(50);
    m_bubble->setMinimumWidth(120);
    m_bubble->setCursor(Qt::PointingHandCursor);
    m_bubble->setStyleSheet(
        QStringLiteral("#entryBubble { background: white; border: 1px solid %1; border-radius: 10px; }")
            .arg(c.name()));
    auto *inside = new QHBoxLayout(m_bubble);
    inside->setContentsMargins(16, 0, 16, 0);
    // The amount text is the same one amountOf builds for the entry menu title, with a leading
    // space.
    m_amount = look::textLabel(QLatin1Char(' ') + look::rupees(amountOf(entry)), 20, QFont::Normal, m_bubble);
    m_amount->setObjectName(QStringLiteral("entryAmount"));
    m_amount->setAlignment(Qt::AlignCenter);
    setTextColour(m_amount, c);
    inside->addWidget(m_amount);
    // Screen readers announce the bubble by its amount text.
    m_bubble->setAccessibleName(m_amount->text());
    // The frame's presses are handled in eventFilter. The label ignores the mouse, so a press on
    // the text reaches the frame as well.
    m_bubble->installEventFilter(this);
    m_amount->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    // A stretch after the bubble puts "Settle" entries on the left, and a stretch before it puts
    // every other entry on the right.
    if (!m_settles)
        line->addStretch(1);
    line->addWidget(m_bubble);
    if (m_settles)
        line->addStretch(1);
    column->addLayout(line);

    m_holdTimer.setSingleShot(true);
    // The hold time is the platform's press-and-hold interval, and a press held that long emits
    // longPressed.
    m_holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_holdTimer, &QTimer::timeout, this, &LedgerBubble::longPressed);
}

QString LedgerBubble::dateText() const { return m_date->text(); }
QString LedgerBubble::amountText() const { return m_amount->text(); }
QColor LedgerBubble::colour() const { return m_settles ? settleGreen : creditRed; }

// Every press, release and context-menu event on the bubble frame is consumed here. Only a left
// press starts the hold timer, and a release before the interval stops it, so no signal is sent.
bool LedgerBubble::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_bubble)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_holdTimer.start();
        return true;
    case QEvent::MouseButtonRelease: m_holdTimer.stop(); return true;
    case QEvent::ContextMenu:
        // A right click stands for the long press of a touch screen.
        m_holdTimer.stop();
        Q_EMIT longPressed();
        return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

// --- PartyCreditPage ------------------------------------------------------------------------------------------

PartyCreditPage::PartyCreditPage(ScreenArguments arguments, QWidget *parent)
    : Page(arguments.name, parent), m_arguments(std::move(arguments)),
      _specificpartyCubit(new SpecificPartyCubit(this)), m_amountController(new TextController(this))
{
    ensureAssets();
    setObjectName(QStringLiteral("partyCreditPage"));

    // The title bar: the picture, then the party's name over its phone number, centred.
    auto *bar = static_cast<QHBoxLayout *>(appBar()->layout());
    // The heading takes the hidden page title's place in the bar with a stretch of 1. It is
    // inserted only when a label named "pageTitle" exists.
    auto *pageTitle = appBar()->findChild<QLabel *>(QStringLiteral("pageTitle"));
    auto *heading = new QWidget(appBar());
    heading->setObjectName(QStringLiteral("ledgerHeading"));
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(10);
    auto *picture = new QLabel(heading);
    picture->setPixmap(
        QPixmap(QStringLiteral(":/assets/images/teamwork.png")).scaledToHeight(30, Qt::SmoothTransformation));
    headingRow->addWidget(picture);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel *name = look::textLabel(m_arguments.name, 18, QFont::Bold, heading);
    name->setObjectName(QStringLiteral("ledgerName"));
    setTextColour(name, Qt::black);
    names->addWidget(name);
    QLabel *phone = look::textLabel(m_arguments.phoneNumber, 14, QFont::Normal, heading);
    phone->setObjectName(QStringLiteral("ledgerPhone"));
    names->addWidget(phone);
    headingRow->addLayout(names);
    if (pageTitle) {
        pageTitle->hide();
        bar->insertWidget(bar->indexOf(pageTitle), heading, 1, Qt::AlignCenter);
    }

    auto *reminder = new QToolButton;
    reminder->setObjectName(QStringLiteral("reminderButton"));
    reminder->setAccessibleName(QStringLiteral("Send a payment reminder"));
    reminder->setToolTip(reminder->accessibleName());
    reminder->setIcon(QIcon(QStringLiteral(":/assets/images/whats.png")));
    reminder->setIconSize(QSize(30, 30));
    reminder->setAutoRaise(true);
    reminder->setCursor(Qt::PointingHandCursor);
    reminder->setFixedSize(48, 48);
    // A tap does not send at once: askForReminder only starts the delay timer.
    connect(reminder, &QAbstractButton::clicked, this, &PartyCreditPage::askForReminder);
    addAppBarAction(reminder);
    m_reminder = reminder;

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("ledgerList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(12, 0, 12, 12);
    m_column->setSpacing(0);
    // This stretch stays at index 0. renderEntries removes items from index 1 on, and bubbles()
    // skips it because it has no widget.
    m_column->addStretch(1); // the entries sit at the bottom, next to the bar
    m_scroll->setWidget(m_list);
    // The newest entry stays in view as the list grows.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, m_scroll,
            [bar = m_scroll->verticalScrollBar()](int, int max) { bar->setValue(max); });
    // The ListArea switches between progress, failure and the list, and its retry reads the ledger
    // again.
    m_area = new ListArea(QStringLiteral("ledger"), m_scroll, body());
    connect(m_area, &ListArea::retryRequested, this, &PartyCreditPage::readLedger);
    column->addWidget(m_area, 1);

    auto *bottom = new QFrame(body());
    bottom->setObjectName(QStringLiteral("ledgerBottomBar"));
    bottom->setFixedHeight(bottomBarHeight);
    bottom->setStyleSheet(QStringLiteral("#ledgerBottomBar { border-top: 1px solid rgba(0, 0, 0, 31); }"));
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 12, 0, 12);
    bottomColumn->setSpacing(12);
    m_balanceLine = new QHBoxLayout;
    m_balanceLine->setContentsMargins(20, 0, 20, 0);
    m_balanceLine->setSpacing(0);
    m_balanceTitle = look::textLabel(QString(), 20, QFont::Normal, bottom);
    m_balanceTitle->setObjectName(QStringLiteral("balanceTitle"));
    m_balanceAmount = look::textLabel(QString(), 20, QFont::Bold, bottom);
    m_balanceAmount->setObjectName(QStringLiteral("balanceAmount"));
    // renderBalance switches the size policies of these two spacers to move the amount. Both are
    // kept in members for that.
    m_balanceGap = new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_balanceTail = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_balanceLine->addWidget(m_balanceTitle);
    m_balanceLine->addSpacerItem(m_balanceGap);
    m_balanceLine->addWidget(m_balanceAmount);
    m_balanceLine->addSpacerItem(m_balanceTail);
    bottomColumn->addLayout(m_balanceLine);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(12, 0, 12, 0);
    actions->setSpacing(12);
    m_received = new LedgerActionButton(QStringLiteral("Received"),
                                        QStringLiteral(":/assets/images/recieve.png"), settleGreen,
                                        settleFill, bottom);
    m_received->setObjectName(QStringLiteral("receivedButton"));
    m_given = new LedgerActionButton(QStringLiteral("Given"), QStringLiteral(":/assets/images/given.png"),
                                     creditRed, creditFill, bottom);
    m_given->setObjectName(QStringLiteral("givenButton"));
    // "Received" adds a "Settle" entry and "Given" adds a "Credit" entry.
    connect(m_received, &QAbstractButton::clicked, this,
            [this] { detach(addAmount(settleMode), "adding an amount"); });
    connect(m_given, &QAbstractButton::clicked, this,
            [this] { detach(addAmount(creditMode), "adding an amount"); });
    actions->addWidget(m_received);
    actions->addWidget(m_given);
    bottomColumn->addLayout(actions);
    column->addWidget(bottom);

    // dispose() stops this timer, so a pending reminder is not sent after the screen goes.
    m_reminderTimer.setSingleShot(true);
    m_reminderTimer.setInterval(reminderDelayMs);
    connect(&m_reminderTimer, &QTimer::timeout, this, &PartyCreditPage::_launchUrl);

    // The render() right after the connect shows the cubit's state at construction, before any
    // change signal.
    connect(_specificpartyCubit, &CubitBase::changed, this, &PartyCreditPage::render);
    render();
}

PartyCreditPage::~PartyCreditPage() = default;

// Each showing of the page reads the ledger and the shop again.
void PartyCreditPage::onShown() { detach(fetchdata(), "opening the party ledger"); }

void PartyCreditPage::dispose()
{
    // A reminder still waiting is not sent once the screen has gone.
    m_reminderTimer.stop();
    _specificpartyCubit->close();
}

bool PartyCreditPage::showsProgress() const { return m_area->showsProgress(); }

QList<LedgerBubble *> PartyCreditPage::bubbles() const
{
    // Only layout items holding a LedgerBubble are collected, top to bottom, which is oldest to
    // newest.
    QList<LedgerBubble *> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto *bubble = qobject_cast<LedgerBubble *>(m_column->itemAt(i)->widget()))
            out << bubble;
    return out;
}

QString PartyCreditPage::balanceTitle() const { return m_balanceTitle->text(); }
QString PartyCreditPage::balanceAmount() const { return m_balanceAmount->text(); }
QColor PartyCreditPage::balanceColour() const
{
    return m_balanceAmount->palette().color(QPalette::WindowText);
}

QCoro::Task<> PartyCreditPage::fetchdata()
{
    // The guard matters because the page can be destroyed while the shop request is awaited.
    QPointer<PartyCreditPage> self(this);
    readLedger();
    // The ledger works without it; only the reminder needs the shop's name.
    std::optional<User> shop = co_await SpecificPartyCubit::signedInShop();
    // A failed shop fetch leaves m_user as it was, so reminders then log a warning instead of
    // sending.
    if (self && shop)
        self->m_user = std::move(shop);
}

void PartyCreditPage::readLedger()
{
    // A customer reads the credit history and a supplier reads the purchased history. Both
    // requests run detached, and their results arrive through render().
    if (customerSide())
        detach(_specificpartyCubit->getInitialCreditHistory(m_arguments.id), "reading the ledger");
    else
        detach(_specificpartyCubit->getInitialpurchasedHistory(m_arguments.id), "reading the ledger");
}

void PartyCreditPage::render()
{
    // Initial and Loading both show progress, with the balance drawn as if it were 0.
    const auto waiting = [this] {
        m_area->showProgress();
        renderBalance(std::nullopt);
    };
    std::visit(overloaded{
                   [&](const SpecificPartyInitial &) { waiting(); },
                   [&](const SpecificPartyLoading &) { waiting(); },
                   [this](const SpecificPartyError &error) {
                       // m_lastBalance keeps its earlier value on failure.
                       m_area->showFailure(error.message, error.detail);
                       renderBalance(std::nullopt);
                   },
                   [this](const SpecificPartyListRender &ledger) {
                       renderEntries(ledger.entries);
                       // To the paisa: a sum in doubles may leave a residue such as -3.6e-16 for nothing owed.
                       m_lastBalance = wire::round2(ledger.party.balance.value_or(0));
                       // m_lastBalance is set only here, so a reminder has no balance until the
                       // first list has arrived.
                       renderBalance(m_lastBalance);
                       m_area->showList();
                   },
               },
               _specificpartyCubit->state());
}

void PartyCreditPage::renderEntries(const QList<Order> &entries)
{
    // Each bubble is removed, and the stretch at index 0 stays.
    while (m_column->count() > 1) {
        QLayoutItem *item = m_column->takeAt(1);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater(); // a bubble may be the sender of the press that led here
        }
        // This frees the layout item only. The widget goes through deleteLater above.
        delete item;
    }
    // Built from the bottom up: the newest sits next to the bottom bar.
    const QList<Order> sorted = newestFirst(entries);
    // The newest-first order is walked backwards, so the oldest entry is added first and the
    // newest last, next to the bar. Times 1,3,2 sort to 3,2,1 and are added as 1,2,3.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        auto *bubble = new LedgerBubble(*it, m_list);
        // The entry is copied into the handler so it stays valid after the list of entries is
        // replaced.
        const Order entry = *it;
        connect(bubble, &LedgerBubble::longPressed, this, [this, entry] {
            // Only entries without order items get the edit/delete menu; the others show
            // saleOrderMessage instead.
            if (entry.orderItems.isEmpty())
                detach(showEntryMenu(entry), "the ledger entry menu");
            else
                globalServices().infoSnackBar(saleOrderMessage);
        });
        m_column->addWidget(bubble);
    }
}

void PartyCreditPage::renderBalance(std::optional<double> balance)
{
    // Due or in advance by the balance to the paisa; the amount shows without its sign.
    const double value = wire::round2(balance.value_or(0));
    const bool advance = value < 0;
    // An advance uses 1.7 times the page font's pixel size, so a 14-pixel font gives lround(23.8)
    // = 24; a balance due uses 20.
    const int size = advance ? int(std::lround(QFontInfo(font()).pixelSize() * 1.7)) : 20;
    QFont titleFont = m_balanceTitle->font();
    titleFont.setPixelSize(size);
    titleFont.setWeight(advance ? QFont::Bold : QFont::Normal);
    m_balanceTitle->setFont(titleFont);
    QFont amountFont = m_balanceAmount->font();
    amountFont.setPixelSize(size);
    m_balanceAmount->setFont(amountFont);
    m_balanceTitle->setText(advance ? QStringLiteral("Balance Advance") : QStringLiteral("Balance Due"));
    // -150.5 shows "Balance Advance" and "150.50" in green with no currency sign, and 75 shows
    // "Balance Due" and the rupee text of "75.00" in red.
    m_balanceAmount->setText(advance ? wire::twoDecimals(-value) : look::rupees(wire::twoDecimals(value)));
    setTextColour(m_balanceTitle, advance ? settleGreen : look::black);
    setTextColour(m_balanceAmount, advance ? settleGreen : creditRed);
    // In advance the two texts spread over the line; due, the amount follows the title after a gap of 10.
    m_balanceGap->changeSize(10, 0, advance ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                             QSizePolicy::Minimum);
    m_balanceTail->changeSize(0, 0, advance ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                              QSizePolicy::Minimum);
    // changeSize does not relayout by itself, so the line is invalidated to pick up the new spacer
    // policies.
    m_balanceLine->invalidate();
}

QCoro::Task<> PartyCreditPage::addAmount(QString mode)
{
    // The guard lets the sheet's callback see that the page is gone and do nothing.
    QPointer<PartyCreditPage> self(this);
    Navigator *navigator = Navigator::of(this);
    // Without a navigator there is nowhere to show the sheet, so the tap does nothing.
    if (!navigator)
        co_return;
    // The sheet shares the page's controller, so text that is not confirmed is still there the
    // next time it opens; confirm clears it.
    auto sheet = std::make_unique<AmountSheet>(
        QStringLiteral("Add Amount"), 20, QStringLiteral("addAmountSheet"), m_amountController,
        [self, mode](double amount) {
            if (!self)
                return;
            // Each add fills the same input with the mode, the amount, the party's id and the
            // current time, then sends it to the cubit.
            self->_specificPartyInput.modeOfPayment = mode;
            self->_specificPartyInput.total = amount;
            self->_specificPartyInput.id = self->m_arguments.id;
            self->_specificPartyInput.createdAt = DateTime::now();
            self->m_amountController->clear();
            if (self->customerSide())
                detach(self->_specificpartyCubit->updateCreditHistory(self->_specificPartyInput),
                       "adding an amount");
            else
                detach(self->_specificpartyCubit->updatepurchaseHistory(self->_specificPartyInput),
                       "adding an amount");
        });
    co_await navigator->showBottomSheet(std::move(sheet), true);
}

QCoro::Task<> PartyCreditPage::showEntryMenu(Order entry)
{
    QPointer<PartyCreditPage> self(this);
    // The title names the entry by the same amount text its bubble shows.
    auto menu = std::make_unique<EditDeleteMenu>(
        QStringLiteral("Entry of ") + look::rupees(amountOf(entry)), QStringLiteral("entryMenu"),
        [self, entry](QPointer<EditDeleteMenu> menu) {
            if (self)
                detach(self->editEntry(std::move(menu), entry), "editing a ledger entry");
        },
        [self, entry](QPointer<EditDeleteMenu> menu) {
            if (self)
                detach(self->deleteEntry(std::move(menu), entry), "deleting a ledger entry");
        });
    co_await EditDeleteMenu::open(Navigator::of(this), std::move(menu));
}

QCoro::Task<> PartyCreditPage::deleteEntry(QPointer<EditDeleteMenu> menu, Order entry)
{
    QPointer<PartyCreditPage> self(this);
    // The menu's check is awaited first; a refusal shows "Incorrect pin".
    const bool allowed = co_await EditDeleteMenu::allowed(menu);
    // If the page or the menu has gone during the wait, nothing else happens, and the menu is not
    // closed.
    if (!self || !menu)
        co_return;
    // The menu closes before either the error or the delete request.
    EditDeleteMenu::closeMenu(menu);
    if (!allowed) {
        globalServices().errorSnackBar(QStringLiteral("Incorrect pin"));
        co_return;
    }
    // An entry without objectId is sent with the id "null".
    const QString entryId = entry.objectId.value_or(QStringLiteral("null"));
    if (customerSide())
        detach(_specificpartyCubit->deleteCustomerExpense(entryId, m_arguments.id),
               "deleting a ledger entry");
    else
        detach(_specificpartyCubit->deleteSupplierExpense(entryId, m_arguments.id),
               "deleting a ledger entry");
}

QCoro::Task<> PartyCreditPage::editEntry(QPointer<EditDeleteMenu> menu, Order entry)
{
    QPointer<PartyCreditPage> self(this);
    const bool allowed = co_await EditDeleteMenu::allowed(menu);
    // A refusal or a destroyed page stops here with the menu still open and no message.
    if (!allowed || !self)
        co_return;
    EditDeleteMenu::closeMenu(menu);
    // The amount sheet opens only after the menu has closed.
    co_await enterAmount(std::move(entry));
}

QCoro::Task<> PartyCreditPage::enterAmount(Order entry)
{
    QPointer<PartyCreditPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // The sheet's own text, starting with the entry's total; it goes with the sheet.
    auto *typed = new TextController(entry.total.value_or(QString()));
    const QString entryId = entry.objectId.value_or(QStringLiteral("null"));
    auto sheet = std::make_unique<AmountSheet>(
        QStringLiteral("Enter Amount"), 25, QStringLiteral("enterAmountSheet"), typed,
        [self, entryId](double amount) {
            if (!self)
                return;
            if (self->customerSide())
                detach(self->_specificpartyCubit->updateAmountCustomer(entryId, amount, self->m_arguments.id),
                       "changing an amount");
            else
                detach(self->_specificpartyCubit->updateAmountSupplier(entryId, amount, self->m_arguments.id),
                       "changing an amount");
        });
    typed->setParent(sheet.get());
    co_await navigator->showBottomSheet(std::move(sheet), true);
}

void PartyCreditPage::askForReminder()
{
    // Without a usable WhatsApp number there is only an error message and no timer. A repeated tap
    // restarts the running timer.
    if (!whatsappNumber(m_arguments.phoneNumber)) {
        globalServices().errorSnackBar(noPhoneMessage);
        return;
    }
    m_reminderTimer.start();
}

void PartyCreditPage::_launchUrl()
{
    // Everything is checked again when the timer fires: the number, the shop name from fetchdata
    // and a balance from render(). If any is missing, a warning is logged and nothing is sent.
    const std::optional<QString> number = whatsappNumber(m_arguments.phoneNumber);
    const QString business = m_user ? m_user->businessName.value_or(QString()) : QString();
    if (!number || business.isEmpty()) {
        qWarning() << "No reminder: the shop's name is not known";
        return;
    }
    if (!m_lastBalance) {
        qWarning() << "No reminder: the ledger has not been read";
        return;
    }
    const QString address = whatsappReminderAddress(*number, business, *m_lastBalance,
                                                    whatsappChatBaseSetting());
    // In StrictMode the address is taken as already percent-encoded, and badly encoded text gives
    // an invalid URL.
    platform::launchUrl(QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode));
}
