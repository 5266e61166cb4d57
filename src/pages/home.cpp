/*
 * Builds the home screen and its slide-over navigation drawer. HomePage stacks three views: a
 * spinner, an error view with Retry and Logout, and the main view of feature cards and invoice
 * buttons. render() picks one of them from the HomeCubit state each time the cubit signals a
 * change. The drawer is a child widget covering the whole page; its tiles emit signals that the
 * page turns into route pushes, or into coroutines that ask the PIN guard, read the PIN status or
 * sign out. The m_busy flag stops the PIN-guarded preferences, the PIN screen and logout from
 * starting while one of them is already running.
 */
#include "pages/home.h"

#include "app/navigator.h"
#include "blocs/overloaded.h"
#include "models/route_args.h"
#include "provider/billing.h"
#include "services/detach.h"
#include "services/locator.h"
#include "widgets/app_bar_button.h"
#include "widgets/custom_button.h"
#include "widgets/helpers.h"
#include "widgets/home_card.h"
#include "widgets/look.h"
#include "widgets/pin_guard.h"
#include "widgets/preferences.h"
#include "widgets/spinner.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Colour of the loading spinner shown while the cubit is still in its initial state.
const QColor spinnerBlue{0x00, 0x47, 0xFF};

// The drawer's leading button: three bars.
void drawMenuBars(QPainter &p, const QRectF &r)
{
    // Three 18 px bars centred in the button, 6 px apart. With a 48 px high button they sit at y
    // 18, 24 and 30.
    p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::SquareCap));
    const qreal x0 = r.width() / 2.0 - 9, x1 = r.width() / 2.0 + 9, c = r.height() / 2.0;
    for (qreal y : {c - 6, c, c + 6})
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

} // namespace

// One entry of the drawer: its picture, a black title and an optional grey subtitle.
class DrawerTile : public QAbstractButton {
public:
    // The object name "drawer:" + title is what HomeDrawer::entry looks up, so a tile is found by
    // the title it was built with. pictureWidth sets the picture box and where the text starts;
    // the logo row passes 180.
    DrawerTile(const QString &picture, const QString &title, QWidget *parent, int pictureWidth = 36)
        : QAbstractButton(parent), m_pixmap(assetPicture(picture)), m_pictureWidth(pictureWidth)
    {
        setText(title);
        setObjectName(QStringLiteral("drawer:") + title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        // 56 px is the height of a title-only tile; setSubtitle raises it to 68 when a second line
        // is shown.
        setMinimumHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSubtitle(const QString &subtitle)
    {
        m_subtitle = subtitle;
        // Growing the tile only when there is a subtitle keeps title-only tiles compact.
        // updateGeometry lets the drawer's column take the new height.
        setMinimumHeight(subtitle.isEmpty() ? 56 : 68);
        updateGeometry();
        update();
    }
    QString subtitle() const { return m_subtitle; }
    void setTitle(const QString &title)
    {
        setText(title);
        // The account tile starts with an empty title and may keep one when the business name is
        // missing, so it still gets a readable accessible name.
        setAccessibleName(title.isEmpty() ? QStringLiteral("Account") : title);
        update();
    }

    // The width is only a hint; the height always follows the minimum height set for the presence
    // of a subtitle.
    QSize sizeHint() const override { return {280, minimumHeight()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Disabled tiles, such as the logo row, never get the hover, press or focus highlight.
        // Pressing uses the stronger ink.
        if (isEnabled() && (isDown() || underMouse() || hasFocus()))
            p.fillRect(rect(), look::ink(isDown() ? 0x1F : 0x0A));
        const int left = 16;
        // Wide pictures such as the 180 px logo get a 44 px high box and the rest get 36 px. The
        // pixmap is scaled to fit that box keeping its aspect ratio, and is centred vertically.
        const int ph = m_pictureWidth > 40 ? 44 : 36;
        if (!m_pixmap.isNull()) {
            const QSizeF s = QSizeF(m_pixmap.size()).scaled(m_pictureWidth, ph, Qt::KeepAspectRatio);
            const QRectF target(left, (height() - s.height()) / 2.0, s.width(), s.height());
            p.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
        }
        // Text starts 24 px after the picture box. For a 36 px picture that is 16 + 36 + 24 = 76
        // px from the left, with 12 px kept free on the right.
        const int textLeft = left + m_pictureWidth + 24;
        const QRect textArea(textLeft, 0, width() - textLeft - 12, height());
        QFont tf = font();
        tf.setPixelSize(16);
        tf.setWeight(QFont::Medium);
        QFont sf = font();
        sf.setPixelSize(13);
        const QFontMetrics tm(tf), sm(sf);
        p.setPen(Qt::black);
        p.setFont(tf);
        // Without a subtitle the title alone is centred vertically and elided to the text width.
        if (m_subtitle.isEmpty()) {
            p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                       tm.elidedText(text(), Qt::ElideRight, textArea.width()));
            return;
        }
        // With a subtitle, the title, a 2 px gap and the grey subtitle form one block that is
        // centred as a whole in the tile.
        const int block = tm.height() + 2 + sm.height();
        const int top = (height() - block) / 2;
        p.drawText(QRect(textLeft, top, textArea.width(), tm.height()), Qt::AlignLeft,
                   tm.elidedText(text(), Qt::ElideRight, textArea.width()));
        p.setFont(sf);
        p.setPen(look::ink(0x99));
        p.drawText(QRect(textLeft, top + tm.height() + 2, textArea.width(), sm.height()), Qt::AlignLeft,
                   sm.elidedText(m_subtitle, Qt::ElideRight, textArea.width()));
    }

private:
    QPixmap m_pixmap;
    QString m_subtitle;
    int m_pictureWidth;
};

// --- drawer ------------------------------------------------------------------------------------------------

HomeDrawer::HomeDrawer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeDrawer"));
    setAccessibleName(QStringLiteral("Navigation menu"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("drawerPanel"));
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(pal);

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);

    // The logo row is a disabled DrawerTile, so it cannot be clicked, takes no focus and shows the
    // arrow cursor. It has no title, which is why entry("") maps to it.
    auto *logo = new DrawerTile(QStringLiteral("assets/images/Ostrane.png"), QString(), m_panel, 180);
    logo->setObjectName(QStringLiteral("drawer:logo"));
    logo->setAccessibleName(QStringLiteral("Vantrel"));
    logo->setEnabled(false);
    logo->setCursor(Qt::ArrowCursor);
    logo->setFocusPolicy(Qt::NoFocus);
    logo->setMinimumHeight(72);
    column->addWidget(logo);
    auto *line = new QWidget(m_panel);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: ") + look::css(look::grey300) + QStringLiteral(";"));
    column->addSpacing(8);
    column->addWidget(line);
    column->addSpacing(8);

    // The account tile's title and subtitle stay empty until setAccount fills them with the
    // business name and email.
    m_account = new DrawerTile(QStringLiteral("assets/images/shop.png"), QString(), m_panel);
    m_account->setObjectName(QStringLiteral("drawer:account"));
    connect(m_account, &QAbstractButton::clicked, this, &HomeDrawer::accountTapped);
    column->addWidget(m_account);

    struct DrawerEntry {
        const char *picture;
        const char *title;
        void (HomeDrawer::*signal)();
    };
    // Each entry binds a tile to the drawer signal its click emits. The page connects those
    // signals to the matching screens.
    const DrawerEntry entries[] = {
        {"assets/images/calcicon3.jpeg", "Estimates", &HomeDrawer::estimatesTapped},
        {"assets/icon/preferences_icon.png", "Preferences", &HomeDrawer::preferencesTapped},
        {"assets/images/lock.png", "Set PIN", &HomeDrawer::pinTapped},
        {"assets/images/lock.png", "Change Password", &HomeDrawer::changePasswordTapped},
        {"assets/images/about.png", "About", &HomeDrawer::aboutTapped},
        {"assets/images/online_orders.png", "Online Orders", &HomeDrawer::onlineOrdersTapped},
        {"assets/images/logout.png", "Logout", &HomeDrawer::logoutTapped},
    };
    for (const DrawerEntry &entry : entries) {
        column->addSpacing(4); // the invisible dividers between entries
        auto *tile = new DrawerTile(QString::fromLatin1(entry.picture), QString::fromLatin1(entry.title),
                                    m_panel);
        connect(tile, &QAbstractButton::clicked, this, entry.signal);
        column->addWidget(tile);
        // The PIN tile is recognised by its signal rather than its title, because setPinSet later
        // changes its text between "Set PIN" and "Change PIN". It is renamed "drawer:pin" so the
        // name no longer depends on the title.
        if (entry.signal == &HomeDrawer::pinTapped) {
            tile->setObjectName(QStringLiteral("drawer:pin"));
            m_pin = tile;
        }
    }
    // The stretch keeps the tiles packed at the top of the panel. The drawer starts hidden until
    // HomePage::openDrawer shows it.
    column->addStretch(1);
    hide();
}

void HomeDrawer::setAccount(const QString &businessName, const QString &email)
{
    // setTitle is applied before setSubtitle. An empty email keeps the tile at the title-only
    // height.
    m_account->setTitle(businessName);
    m_account->setSubtitle(email);
}

void HomeDrawer::setPinSet(bool pinSet)
{
    // m_pin is always set by the constructor, since the entries table includes the pinTapped row.
    m_pin->setTitle(pinSet ? QStringLiteral("Change PIN") : QStringLiteral("Set PIN"));
}

QAbstractButton *HomeDrawer::pinEntry() const { return m_pin; }

QWidget *HomeDrawer::entry(const QString &title) const
{
    if (title.isEmpty())
        return findChild<QWidget *>(QStringLiteral("drawer:logo"));
    // The PIN tile is matched by its current text, so both "Set PIN" and "Change PIN" find it,
    // whichever is shown.
    if (title == m_pin->text())
        return m_pin;
    return findChild<QWidget *>(QStringLiteral("drawer:") + title);
}

void HomeDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole drawer area is dimmed first; the white panel child paints over its own part.
    p.fillRect(rect(), look::ink(0x8A));
    // The panel's edge shadow.
    const int x = m_panel->geometry().right() + 1;
    // Six 1 px strips to the right of the panel, fading in alpha from 0x30 down to 0x08 in steps
    // of 8.
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(x + i, 0, 1, height()), look::ink(0x30 - i * 8));
}

void HomeDrawer::mousePressEvent(QMouseEvent *event)
{
    // A tap on the barrier beside the panel closes the drawer.
    event->accept();
    // The event is accepted so the press does not travel on to the home page below.
    Q_EMIT dismissed();
}

void HomeDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT dismissed();
        return;
    }
    // Other keys go to the default handling so focus navigation between tiles keeps working.
    QWidget::keyPressEvent(event);
}

void HomeDrawer::resizeEvent(QResizeEvent *)
{
    // The panel is at most 304 px wide and always leaves at least 56 px of barrier to tap. At 400
    // px wide it is 304; at 300 px wide it is 244.
    m_panel->setGeometry(0, 0, std::min(304, width() - 56), height());
}

// --- the screen --------------------------------------------------------------------------------------------

HomePage::HomePage(QWidget *parent) : Page(QString(), parent), m_homeCubit(new HomeCubit(this))
{
    setObjectName(QStringLiteral("homePage"));
    setAccessibleName(QStringLiteral("Home"));

    // The title label comes from Page. It is centred here to match the menu button on the left and
    // the blank on the right.
    if (auto *title = findChild<QLabel *>(QStringLiteral("pageTitle")))
        title->setAlignment(Qt::AlignCenter);
    auto *bar = static_cast<QHBoxLayout *>(appBar()->layout());
    auto *menu = new AppBarButton(QStringLiteral("drawerButton"), QStringLiteral("Open navigation menu"),
                                  drawMenuBars, appBar());
    m_menuButton = menu;
    // After the back button and its spacer, before the title; a blank of the same width after the title keeps
    // the title in the middle.
    bar->insertWidget(2, menu);
    auto *balance = new QWidget(appBar());
    balance->setFixedSize(60, 48);
    addAppBarAction(balance);
    connect(menu, &QAbstractButton::clicked, this, &HomePage::openDrawer);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    // The loading, error and main views share one stack; render() switches between them.
    m_views = new QStackedWidget(body());
    layout->addWidget(m_views);

    m_loadingView = new QWidget(m_views);
    m_loadingView->setObjectName(QStringLiteral("homeLoading"));
    auto *loading = new QVBoxLayout(m_loadingView);
    auto *spinner = new CircularSpinner(spinnerBlue, 4, m_loadingView);
    spinner->setObjectName(QStringLiteral("homeSpinner"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    m_views->addWidget(m_loadingView);

    m_errorView = buildErrorView();
    m_views->addWidget(m_errorView);
    m_mainView = buildMainView();
    m_views->addWidget(m_mainView);

    // The drawer is a direct child of the page, not of the body. openDrawer and resizeEvent give
    // it the full page rectangle, so it also covers the app bar.
    m_drawer = new HomeDrawer(this);
    connect(m_drawer, &HomeDrawer::dismissed, this, &HomePage::closeDrawer);
    connect(m_drawer, &HomeDrawer::accountTapped, this, [this] { push(QStringLiteral("Switch_Account")); });
    connect(m_drawer, &HomeDrawer::estimatesTapped, this, [this] {
        Order estimate;
        // A table number of "-1" marks an estimate with no table; kot::tableNumberOf treats that
        // value as empty.
        estimate.tableNo = QStringLiteral("-1");
        push(QStringLiteral("/create_estimate"), EstimateBillingPageArgs{estimate, false});
    });
    connect(m_drawer, &HomeDrawer::preferencesTapped, this,
            [this] { detach(openPreferences(), "opening the preferences"); });
    connect(m_drawer, &HomeDrawer::pinTapped, this, [this] { detach(openSetPin(), "opening the PIN lock"); });
    connect(m_drawer, &HomeDrawer::changePasswordTapped, this,
            [this] { detach(changePassword(), "opening the password change"); });
    connect(m_drawer, &HomeDrawer::aboutTapped, this, [this] { push(QStringLiteral("about")); });
    connect(m_drawer, &HomeDrawer::onlineOrdersTapped, this,
            [this] { push(QStringLiteral("/onlineorder_list")); });
    connect(m_drawer, &HomeDrawer::logoutTapped, this, [this] { detach(logout(), "logging out"); });

    // Each cubit change re-renders the page. The direct call shows the view for the state the
    // cubit starts in.
    connect(m_homeCubit, &CubitBase::changed, this, &HomePage::render);
    render();
}

HomePage::~HomePage() = default;

QWidget *HomePage::buildMainView()
{
    auto *view = new QWidget(m_views);
    view->setObjectName(QStringLiteral("homeMain"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 16, 24, 28);
    column->setSpacing(0);

    auto *cards = new QGridLayout;
    cards->setHorizontalSpacing(20);
    struct CardEntry {
        const char *title;
        const char *picture;
        QColor colour;
    };
    const CardEntry entries[] = {
        {"Products", "assets/images/products.png", look::productsTile},
        {"Party", "assets/images/party.png", look::partyTile},
        {"Expense", "assets/images/expense.png", look::expenseTile},
        {"Reports", "assets/images/reports.png", look::reportsTile},
    };
    // The four feature cards fill one row with equal column stretch. They get an empty callback
    // because their clicks are connected below by object name.
    for (int i = 0; i < 4; ++i) {
        const QString title = QString::fromLatin1(entries[i].title);
        auto *card = new HomeCard(QString::fromLatin1(entries[i].picture), {}, title, entries[i].colour,
                                  view);
        card->setObjectName(QStringLiteral("card:") + title);
        cards->addWidget(card, 0, i);
        cards->setColumnStretch(i, 1);
    }
    // The card lookup relies on the "card:" + title names set in the loop, so the titles here must
    // match the entries table.
    auto card = [view](const char *title) {
        return view->findChild<HomeCard *>(QStringLiteral("card:") + title);
    };
    connect(card("Products"), &QAbstractButton::clicked, this, [this] {
        push(QStringLiteral("/search-product-list-screen"), ProductListPageArgs{false, OrderType::none, {}});
    });
    connect(card("Party"), &QAbstractButton::clicked, this, [this] { push(QStringLiteral("/party_list")); });
    connect(card("Expense"), &QAbstractButton::clicked, this, [this] { push(QStringLiteral("/expense")); });
    connect(card("Reports"), &QAbstractButton::clicked, this,
            [this] { push(QStringLiteral("/reports_page")); });
    column->addLayout(cards);
    column->addStretch(1);

    auto *createInvoice = look::textLabel(QStringLiteral("Create Invoice"), 22, QFont::Bold, view);
    createInvoice->setObjectName(QStringLiteral("createInvoice"));
    createInvoice->setAlignment(Qt::AlignCenter);
    column->addWidget(createInvoice);
    column->addSpacing(16);

    auto *invoices = new QHBoxLayout;
    invoices->setSpacing(40);
    invoices->addStretch(1);
    // The purchase and sale buttons take their actions as callbacks. Sale also takes a long-press
    // action that opens a sale return.
    auto *purchase = new HomeCard(
        QStringLiteral("assets/images/purchase.png"), [this] { push(QStringLiteral("/create_purchase")); },
        QStringLiteral("Purchase"), look::purchaseRed, view);
    purchase->setObjectName(QStringLiteral("invoice:Purchase"));
    auto *sale = new HomeCard(
        QStringLiteral("assets/images/sale.png"),
        [this] { push(QStringLiteral("/create_sale"), BillingPageArgs{}); }, QStringLiteral("Sale"),
        look::saleGreen, view);
    sale->setObjectName(QStringLiteral("invoice:Sale"));
    sale->setToolTip(QStringLiteral("Press and hold for a sale return"));
    sale->setOnLongPress([this] { push(QStringLiteral("/create_sale_return")); });
    for (HomeCard *button : {purchase, sale})
        button->setFixedSize(180, 180);
    invoices->addWidget(purchase);
    invoices->addWidget(sale);
    invoices->addStretch(1);
    column->addLayout(invoices);
    return view;
}

QWidget *HomePage::buildErrorView()
{
    auto *view = new QWidget(m_views);
    view->setObjectName(QStringLiteral("homeError"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *title = look::textLabel(QStringLiteral("Your account could not be loaded"), 22, QFont::Bold, view);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);
    m_errorMessage = look::textLabel(QString(), 16, QFont::Normal, view);
    m_errorMessage->setObjectName(QStringLiteral("homeErrorMessage"));
    m_errorMessage->setAlignment(Qt::AlignCenter);
    m_errorMessage->setWordWrap(true);
    m_errorMessage->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.6);"));
    column->addWidget(m_errorMessage);
    column->addSpacing(16);
    auto *retry = new CustomButton(
        QStringLiteral("Retry"), [this] { detach(m_homeCubit->currentUser(), "loading the user"); }, {},
        view);
    retry->setObjectName(QStringLiteral("homeRetry"));
    auto *out = new CustomButton(
        QStringLiteral("Logout"), [this] { detach(logout(), "logging out"); },
        {.buttonType = ButtonType::outlined}, view);
    out->setObjectName(QStringLiteral("homeLogout"));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addWidget(out, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return view;
}

void HomePage::onShown()
{
    // The user is loaded again every time the page is shown, not only the first time.
    detach(m_homeCubit->currentUser(), "loading the user");
    init();
}

void HomePage::dispose() { m_homeCubit->close(); }

void HomePage::init()
{
    QSettings prefs;
    // writeMissingDefaults is given these three flags, so values the user already set are left as
    // they are.
    preferences::writeMissingDefaults(
        prefs, {preferences::shareButton, preferences::barcodeButton, preferences::pendingOrders});
}

void HomePage::render()
{
    // No drawer and no app bar until the user is there.
    const auto withoutUser = [this](QWidget *view) {
        // Closing the drawer and hiding the app bar together leave no menu button to reopen the
        // drawer until a user is rendered.
        closeDrawer();
        appBar()->hide();
        m_views->setCurrentWidget(view);
    };
    std::visit(overloaded{
                   [&](const HomeInitial &) { withoutUser(m_loadingView); },
                   [&](const HomeError &error) {
                       m_errorMessage->setText(error.message);
                       withoutUser(m_errorView);
                   },
                   [this](const HomeRender &rendered) {
                       // A missing business name gives an empty title and an empty account tile
                       // title. The accessible name is set back to "Home" after every title
                       // change.
                       const QString name = rendered.user.businessName.value_or(QString());
                       setTitle(name);
                       setAccessibleName(QStringLiteral("Home"));
                       m_drawer->setAccount(name, rendered.user.email.value_or(QString()));
                       appBar()->show();
                       m_views->setCurrentWidget(m_mainView);
                   },
               },
               m_homeCubit->state());
}

bool HomePage::isDrawerOpen() const { return m_drawer->isVisible(); }

void HomePage::openDrawer()
{
    // The drawer only opens once a user has been rendered; in the loading and error states the
    // call does nothing.
    if (!std::holds_alternative<HomeRender>(m_homeCubit->state()))
        return;
    // The page rectangle is set again before showing the drawer, and raise puts it above the views
    // and the app bar. Focus lets Escape dismiss it.
    m_drawer->setGeometry(rect());
    m_drawer->raise();
    m_drawer->show();
    m_drawer->setFocus();
    // The PIN status is read again on every opening so the entry's text follows changes made
    // elsewhere.
    detach(refreshPinEntry(), "reading the PIN status");
}

void HomePage::closeDrawer()
{
    if (!m_drawer->isVisible())
        return;
    m_drawer->hide();
    // Focus goes back to the menu button only while it is visible; it is hidden along with the app
    // bar when no user is shown.
    if (m_menuButton && m_menuButton->isVisible())
        m_menuButton->setFocus();
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    // The drawer follows the page size even while closed, so it is already the right size when it
    // next opens.
    m_drawer->setGeometry(rect());
}

void HomePage::push(const QString &route, std::any argument)
{
    // Nothing is pushed when Navigator::ifTop gives no navigator. The navigator is passed as a
    // QPointer and checked inside the task before use.
    if (Navigator *navigator = Navigator::ifTop(this))
        detach(
            [](QPointer<Navigator> nav, QString r, std::any a) -> QCoro::Task<> {
                if (!nav)
                    co_return;
                // Kept apart from the co_await: the compiler mishandles temporaries inside it.
                auto pushed = nav->push(std::move(r), std::move(a));
                co_await std::move(pushed);
            }(navigator, route, std::move(argument)),
            "opening a screen");
}

QCoro::Task<> HomePage::openPreferences()
{
    // m_busy drops a second tap while the PIN guard is still asking.
    if (m_busy)
        co_return;
    QPointer<HomePage> self(this);
    m_busy = true;
    auto asked = PinGuard::allowed(QPointer<QWidget>(this));
    const bool allowed = co_await std::move(asked);
    // When the page has been destroyed during the guard, the task returns without touching m_busy
    // or pushing a route.
    if (!self)
        co_return;
    m_busy = false;
    if (allowed)
        push(QStringLiteral("default-preferences"));
}

QCoro::Task<> HomePage::openSetPin()
{
    if (m_busy)
        co_return;
    QPointer<HomePage> self(this);
    m_busy = true;
    // The set-pin screen gets the backend's status as its argument; the drawer entry is brought in
    // line with it before the screen opens.
    const Outcome<bool> pinSet = co_await m_homeCubit->pinStatus();
    if (!self)
        co_return;
    m_busy = false;
    // m_busy is already cleared here, so a failed status read leaves nothing blocked.
    if (!pinSet.ok()) // the entry can be tapped again
        co_return;
    m_drawer->setPinSet(*pinSet);
    QPointer<Navigator> navigator = Navigator::ifTop(this);
    if (!navigator)
        co_return;
    auto pushed = navigator->push(QStringLiteral("set-pin"), *pinSet);
    co_await std::move(pushed);
    // The refresh runs through self, since the page may have been destroyed while the PIN screen
    // was open.
    if (self)
        co_await self->refreshPinEntry();
}

QCoro::Task<> HomePage::refreshPinEntry()
{
    QPointer<HomePage> self(this);
    const Outcome<bool> pinSet = co_await m_homeCubit->pinStatus();
    // A failed read leaves the entry's text unchanged.
    if (self && pinSet.ok())
        self->m_drawer->setPinSet(*pinSet);
}

QCoro::Task<> HomePage::changePassword()
{
    QPointer<HomePage> self(this);
    QPointer<Navigator> navigator = Navigator::ifTop(this);
    // The user is only available in the rendered state; otherwise nothing opens.
    const auto *rendered = std::get_if<HomeRender>(&m_homeCubit->state());
    if (!navigator || !rendered)
        co_return;
    auto pushed = navigator->push(QStringLiteral("changepassword"), rendered->user);
    co_await std::move(pushed);
    // The drawer is closed after the password screen returns, not when it opens.
    if (self)
        self->closeDrawer();
}

QCoro::Task<> HomePage::logout()
{
    if (m_busy)
        co_return;
    QPointer<HomePage> self(this);
    // Navigator::of is used here, unlike the pushes elsewhere, so logout from the error view does
    // not depend on this page being on top.
    QPointer<Navigator> navigator = Navigator::of(this);
    m_busy = true;
    const Done signedOut = co_await m_homeCubit->signOut();
    // The sign-in route replaces the whole stack only when sign-out succeeded. On failure the user
    // stays on this page.
    if (signedOut && navigator)
        navigator->pushAndRemoveAll(QStringLiteral("/sign-in"));
    // m_busy is cleared only if the page survived the sign-out.
    if (self)
        self->m_busy = false;
}
