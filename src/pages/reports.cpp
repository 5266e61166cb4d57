#include "pages/reports.h"

#include "app/assets.h"
#include "app/navigator.h"
#include "blocs/overloaded.h"
#include "blocs/report/report_cubit.h"
#include "models/route_args.h"
#include "models/wire.h"
#include "platform/animation_view.h"
#include "services/detach.h"
#include "services/global.h"
#include "services/outcome.h"
#include "widgets/custom_button.h"
#include "widgets/custom_date_picker.h"
#include "widgets/form_field.h"
#include "widgets/look.h"
#include "widgets/pin_validation.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

struct TileSpec {
    ReportType type;
    const char *title;
    const char *name;
};

constexpr TileSpec tileSpecs[] = {
    {ReportType::sale, "Sale Report", "saleReportTile"},
    {ReportType::saleReturn, "Sale Return Report", "saleReturnReportTile"},
    {ReportType::purchase, "Purchase Report", "purchaseReportTile"},
    {ReportType::expense, "Expense Report", "expenseReportTile"},
    {ReportType::stock, "Stock Report", "stockReportTile"},
    {ReportType::estimate, "Estimate Report", "estimateReportTile"},
};

// A tile: a tap anywhere on it, box or title, counts.
class ReportTile : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// The white page with the loading animation in its centre; it takes every click while it is shown.
class LoadingPage : public QWidget {
public:
    explicit LoadingPage(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("reportLoadingPage"));
        setAccessibleName(QStringLiteral("Loading report"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#reportLoadingPage { background: white; }"));
        ensureAssets();
        auto *column = new QVBoxLayout(this);
        auto *animation = new platform::AnimationView(QStringLiteral(":/assets/anims/report_loading.json"),
                                                      platform::AnimationView::Repeat::loop, this);
        animation->setObjectName(QStringLiteral("reportLoadingAnimation"));
        animation->setFixedSize(240, 240);
        column->addStretch(1);
        column->addWidget(animation, 0, Qt::AlignCenter);
        column->addStretch(1);
    }
};

} // namespace

ReportsPage::ReportsPage(QWidget *parent)
    : Page(QStringLiteral("Reports"), parent), m_reportCubit(new ReportCubit(this))
{
    setObjectName(QStringLiteral("reportsPage"));
    centreTitle();
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    auto *tilesColumn = new QVBoxLayout;
    tilesColumn->setSpacing(4);
    for (const TileSpec &tileSpec : tileSpecs) {
        auto *tile = new ReportTile(QString::fromLatin1(tileSpec.title), body());
        tile->setObjectName(QString::fromLatin1(tileSpec.name));
        tile->setAccessibleName(tile->text());
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(QStringLiteral("QCheckBox { font-size: 16px; padding: 12px 8px; }"
                                           "QCheckBox::indicator { width: 20px; height: 20px; }"));
        const ReportType type = tileSpec.type;
        connect(tile, &QCheckBox::clicked, this, [this, type] { chooseTile(type); });
        tilesColumn->addWidget(tile);
        m_tiles << tile;
    }
    auto *tilesBox = new QWidget(body());
    tilesBox->setLayout(tilesColumn);
    tilesBox->setFixedWidth(500);
    row->addWidget(tilesBox, 0, Qt::AlignTop);

    auto *dates = new QVBoxLayout;
    dates->setSpacing(0);
    // A date field: picked in the calendar or typed; emptying it chooses no date.
    auto dateField = [this](const char *label, const char *objectName, const char *missing,
                            std::optional<QDateTime> ReportInput::*chosen) {
        auto *field = new CustomDatePicker(
            [this, chosen](QDate d) { _reportInput.*chosen = d.startOfDay(); }, nullptr,
            [this, missing](const std::optional<QDate> &date) -> std::optional<QString> {
                if (!date && _reportInput.type != ReportType::stock)
                    return QString::fromLatin1(missing);
                return std::nullopt;
            },
            CustomDatePicker::Options{.label = QString::fromLatin1(label),
                                      .hintText = QStringLiteral("dd/mm/yyyy"),
                                      .typing = true,
                                      .onCleared = [this, chosen] { (_reportInput.*chosen).reset(); }},
            body());
        field->setObjectName(QString::fromLatin1(objectName));
        return field;
    };
    m_start = dateField("Start date", "startDateField", "Please select start date", &ReportInput::startDate);
    dates->addWidget(m_start);
    dates->addSpacing(16); // the invisible divider
    m_end = dateField("End date", "endDateField", "Please select end date", &ReportInput::endDate);
    dates->addWidget(m_end);
    dates->addStretch(1);
    row->addLayout(dates, 1);
    column->addLayout(row);

    column->addSpacing(40);
    column->addStretch(1);
    m_view = new CustomButton(
        QStringLiteral("View"), [this] { detach(submit(), "viewing a report"); },
        CustomButton::Options{.textStyle = TextStyle{.fontSize = 18, .color = look::white},
                              .buttonType = ButtonType::normal},
        body());
    m_view->setObjectName(QStringLiteral("viewButton"));
    column->addWidget(m_view, 0, Qt::AlignHCenter);

    connect(m_reportCubit, &CubitBase::changed, this, &ReportsPage::render);
    render();
}

ReportsPage::~ReportsPage() = default;

void ReportsPage::onShown() {}

void ReportsPage::dispose() { m_reportCubit->close(); }

QCheckBox *ReportsPage::tile(ReportType type) const
{
    for (std::size_t i = 0; i < std::size(tileSpecs); ++i)
        if (tileSpecs[i].type == type)
            return m_tiles[int(i)];
    return nullptr;
}

QWidget *ReportsPage::loadingPage() const
{
    return m_loading && m_loading->isVisible() ? m_loading : nullptr;
}

void ReportsPage::chooseTile(ReportType type)
{
    if (_reportInput.type == type)
        _reportInput.type.reset();
    else
        _reportInput.type = type;
    for (std::size_t i = 0; i < std::size(tileSpecs); ++i)
        m_tiles[int(i)]->setChecked(_reportInput.type == tileSpecs[i].type);
}

bool ReportsPage::isTodayAlone(const QString &serverDate, const ReportInput &input)
{
    return ReportCubit::isTodayAlone(serverDate, input);
}

QCoro::Task<> ReportsPage::submit()
{
    QPointer<ReportsPage> self(this);
    if (!form::validate(body()))
        co_return;
    if (!_reportInput.type) {
        globalServices().errorSnackBar(QStringLiteral("Please select a report type"));
        co_return;
    }
    const Outcome<bool> needsPin = co_await m_reportCubit->needsPin(_reportInput);
    if (!self)
        co_return;
    if (!needsPin) {
        showFailure(needsPin.failure()); // the choices stay
        co_return;
    }
    if (*needsPin) {
        const std::optional<bool> answer = co_await PinValidation::showPinDialog(this);
        if (!self || answer != true)
            co_return;
    }
    detach(m_reportCubit->getReport(_reportInput), "fetching a report");
}

void ReportsPage::showFailure(const Failure &failure)
{
    // the interceptor has already shown a refusal that carries the backend's message
    if (failure.kind == Failure::Kind::refused && failure.backendMessage
        && !failure.backendMessage->isEmpty())
        return;
    globalServices().errorSnackBar(shownMessage(failure));
}

void ReportsPage::render()
{
    std::visit(overloaded{
                   [](const ReportInitial &) {},
                   [this](const ReportLoading &) { showLoading(true); },
                   [this](const ReportsView &view) { showReport(view); },
                   // no report follows: the loading page gives way and the chooser shows its choices again
                   [this](const ReportFailed &failed) {
                       showLoading(false);
                       showFailure(failed.failure);
                   },
               },
               m_reportCubit->state());
}

void ReportsPage::showReport(const ReportsView &view)
{
    showLoading(false);
    tableArg argument;
    argument.type = toString(_reportInput.type.value_or(ReportType::stock));
    if (view.expenses)
        argument.expenses = view.expenses;
    else if (view.orders)
        argument.orders = view.orders;
    else if (view.product)
        argument.products = view.product;
    detach(openTable(std::move(argument)), "opening the report table");
}

QCoro::Task<> ReportsPage::openTable(std::any argument)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(QStringLiteral("/table_page"), std::move(argument));
}

void ReportsPage::showLoading(bool shown)
{
    if (!shown) {
        if (m_loading)
            m_loading->hide();
        return;
    }
    if (!m_loading)
        m_loading = new LoadingPage(this);
    m_loading->setGeometry(rect());
    m_loading->show();
    m_loading->raise();
}

void ReportsPage::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    if (m_loading)
        m_loading->setGeometry(rect());
}
