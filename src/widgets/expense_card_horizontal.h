#pragma once
// One expense as a card of the expense list: its title, day, time, amount, payment mode and description,
// with a menu of Edit and Delete in the corner.
#include "models/expense.h"

#include <QFrame>

#include <functional>

class DotsButton;
class QAbstractButton;
class QLabel;

class ExpenseCardHorizontal : public QFrame {
    Q_OBJECT
public:
    ExpenseCardHorizontal(Expense expense, std::function<void()> onEdit, std::function<void()> onDelete,
                          QWidget *parent = nullptr);

    const Expense &expense() const { return m_expense; }
    QAbstractButton *menuButton() const;
    // Shows the menu; returns it.
    QWidget *openMenu();

    // The lines as shown.
    QString headerText() const;
    QString dateText() const;
    QString timeText() const;
    QString amountText() const;
    QString paymentText() const;
    QString descriptionText() const;

    // "dd-MM-yyyy" and "5:08 PM", both of the expense's time on the local clock.
    static QString dayOf(const QDateTime &time);
    static QString clockOf(const QDateTime &time);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Expense m_expense;
    std::function<void()> m_onEdit;
    std::function<void()> m_onDelete;
    DotsButton *m_menu;
    QLabel *m_header;
    QLabel *m_date;
    QLabel *m_time;
    QLabel *m_amount;
    QLabel *m_payment;
    QLabel *m_description;
};
