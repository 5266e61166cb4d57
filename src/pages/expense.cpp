#include "pages/expense.h"

#include "app/navigator.h"
#include "blocs/expense/expense_cubit.h"
#include "blocs/overloaded.h"
#include "services/detach.h"
#include "widgets/add_button.h"
#include "widgets/expense_card_horizontal.h"
#include "widgets/list_area.h"
#include "widgets/pin_guard.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

ExpensePage::ExpensePage(QWidget *parent)
    : Page(QStringLiteral("Expense"), parent), m_expenseCubit(new ExpenseCubit(this))
{
    setObjectName(QStringLiteral("expensePage"));
    if (auto *title = findChild<QLabel *>(QStringLiteral("pageTitle")))
        title->setAlignment(Qt::AlignCenter);

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("expenseGrid"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    m_cells = new QGridLayout(m_grid);
    m_cells->setContentsMargins(0, 0, 0, 0);
    m_cells->setSpacing(0);
    m_cells->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_grid);
    m_area = new ListArea(QStringLiteral("expenseList"), m_scroll, body());
    connect(m_area, &ListArea::retryRequested, this, &ExpensePage::reload);
    column->addWidget(m_area, 1);

    m_add = new FloatingAddButton(QStringLiteral("Add expense"), body());
    m_add->setObjectName(QStringLiteral("addExpenseButton"));
    connect(m_add, &QAbstractButton::clicked, this,
            [this] { detach(openForm(std::nullopt), "adding an expense"); });
    body()->installEventFilter(this);
    m_add->place();

    connect(m_expenseCubit, &CubitBase::changed, this, &ExpensePage::render);
    render();
}

ExpensePage::~ExpensePage() = default;

QAbstractButton *ExpensePage::addButton() const { return m_add; }

QList<ExpenseCardHorizontal *> ExpensePage::cards() const
{
    QList<ExpenseCardHorizontal *> out;
    for (int i = 0; i < m_cells->count(); ++i)
        if (auto *card = qobject_cast<ExpenseCardHorizontal *>(m_cells->itemAt(i)->widget()))
            out << card;
    return out;
}

bool ExpensePage::showsProgress() const { return m_area->showsProgress(); }

void ExpensePage::onShown() { reload(); }

void ExpensePage::dispose() { m_expenseCubit->close(); }

void ExpensePage::reload() { detach(m_expenseCubit->getExpense(), "loading the expenses"); }

void ExpensePage::render()
{
    while (QLayoutItem *item = m_cells->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater(); // a card's menu may be what led here
        }
        delete item;
    }
    // A failed load says why and offers to load again; every other state but the list shows progress.
    using Shown = const QList<Expense> *;
    const Shown list = std::visit(
        overloaded{
            [this](const ExpenseError &error) -> Shown {
                m_area->showFailure(error.message, error.detail);
                return nullptr;
            },
            [this](const ExpenseListRender &shown) -> Shown { return &shown.expenses; },
            [this](const auto &) -> Shown {
                m_area->showProgress();
                return nullptr;
            },
        },
        m_expenseCubit->state());
    if (!list)
        return;
    QList<Expense> expenses = *list;
    std::stable_sort(expenses.begin(), expenses.end(), [](const Expense &a, const Expense &b) {
        return std::pair(a.date.toMSecsSinceEpoch(), a.date.microsOfMilli)
               > std::pair(b.date.toMSecsSinceEpoch(), b.date.microsOfMilli);
    });
    for (int i = 0; i < expenses.size(); ++i) {
        const Expense &expense = expenses[i];
        auto *card = new ExpenseCardHorizontal(
            expense, [this, expense] { detach(edit(expense), "editing an expense"); },
            [this, expense] { detach(remove(expense), "deleting an expense"); }, m_grid);
        card->setFixedHeight(cellHeight);
        m_cells->addWidget(card, i / columns, i % columns);
    }
    for (int c = 0; c < columns; ++c)
        m_cells->setColumnStretch(c, 1);
    m_area->showList();
}

QCoro::Task<> ExpensePage::openForm(std::optional<QString> id)
{
    QPointer<ExpensePage> self(this);
    QPointer<Navigator> navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    std::any argument;
    if (id)
        argument = *id;
    co_await navigator->push(QStringLiteral("/create_expense"), argument);
    // whatever the form answered, its back arrow included
    if (self)
        self->reload();
}

QCoro::Task<> ExpensePage::edit(Expense expense)
{
    QPointer<ExpensePage> self(this);
    const bool allowed = co_await PinGuard::allowed(this);
    if (!allowed || !self)
        co_return;
    co_await openForm(expense.id.value_or(QString()));
}

QCoro::Task<> ExpensePage::remove(Expense expense)
{
    QPointer<ExpensePage> self(this);
    const bool allowed = co_await PinGuard::allowed(this);
    if (!allowed || !self)
        co_return;
    detach(m_expenseCubit->deleteExpense(std::move(expense)), "deleting an expense");
}

bool ExpensePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == body() && event->type() == QEvent::Resize)
        m_add->place();
    return Page::eventFilter(watched, event);
}
