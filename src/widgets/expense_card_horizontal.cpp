#include "widgets/expense_card_horizontal.h"

#include "widgets/card_menu.h"
#include "widgets/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int shadowInset = 5;

QLabel *line(const QString &text, QWidget *parent, const char *name, int pixelSize = 15)
{
    QLabel *l = look::textLabel(text, pixelSize, QFont::Normal, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

ExpenseCardHorizontal::ExpenseCardHorizontal(Expense expense, std::function<void()> onEdit,
                                             std::function<void()> onDelete, QWidget *parent)
    : QFrame(parent), m_expense(std::move(expense)), m_onEdit(std::move(onEdit)),
      m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("expenseCard"));
    setAccessibleName(m_expense.header.value_or(QString()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(shadowInset + 20, shadowInset + 20, shadowInset + 20, shadowInset + 20);
    column->setSpacing(5);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    m_header = line(m_expense.header.value_or(QString()), this, "expenseHeader", 22);
    top->addWidget(m_header, 1);
    m_menu = new DotsButton(cardActionsName(m_expense.header.value_or(QString())),
                            QStringLiteral("Edit or delete"), this);
    connect(m_menu, &QAbstractButton::clicked, this, [this] { openMenu(); });
    top->addWidget(m_menu, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 31); border: none;"));
    column->addWidget(divider);

    // Day and time come from the one local time, so a time stored with a zone shows a moment that happened.
    const QDateTime local = m_expense.date.toLocalTime();
    m_date = line(QStringLiteral("Date : ") + dayOf(local), this, "expenseDate");
    column->addWidget(m_date);
    m_time = line(QStringLiteral("Time : ") + clockOf(local), this, "expenseTime");
    column->addWidget(m_time);

    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(0);
    amountRow->addWidget(line(QStringLiteral("Net Amount :"), this, "expenseAmountLabel"));
    m_amount = line(QLatin1Char(' ') + look::rupee + wire::numberText(m_expense.amount), this,
                    "expenseAmount");
    QFont bold = m_amount->font();
    bold.setBold(true);
    m_amount->setFont(bold);
    amountRow->addWidget(m_amount);
    amountRow->addStretch(1);
    column->addLayout(amountRow);

    m_payment = line(QStringLiteral("Payment Method : ")
                         + m_expense.modeOfPayment.value_or(QStringLiteral("null")),
                     this, "expensePayment");
    column->addWidget(m_payment);
    m_description = line(m_expense.description.value_or(QStringLiteral("null")), this, "expenseDescription");
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    column->addStretch(1);
}

QAbstractButton *ExpenseCardHorizontal::menuButton() const { return m_menu; }

QWidget *ExpenseCardHorizontal::openMenu()
{
    return CardMenu::popUp(m_menu, {QStringLiteral("Edit"), QStringLiteral("Delete")},
                           [self = QPointer<ExpenseCardHorizontal>(this)](int index) {
                               if (!self)
                                   return;
                               const std::function<void()> &action = index == 0 ? self->m_onEdit
                                                                                : self->m_onDelete;
                               if (action)
                                   action();
                           });
}

QString ExpenseCardHorizontal::headerText() const { return m_header->text(); }
QString ExpenseCardHorizontal::dateText() const { return m_date->text(); }
QString ExpenseCardHorizontal::timeText() const { return m_time->text(); }
QString ExpenseCardHorizontal::amountText() const { return m_amount->text(); }
QString ExpenseCardHorizontal::paymentText() const { return m_payment->text(); }
QString ExpenseCardHorizontal::descriptionText() const { return m_description->text(); }

QString ExpenseCardHorizontal::dayOf(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd-MM-yyyy"));
}

QString ExpenseCardHorizontal::clockOf(const QDateTime &time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.time(), QStringLiteral("h:mm AP"));
}

void ExpenseCardHorizontal::paintEvent(QPaintEvent *) { paintCardFace(this, false, shadowInset); }
