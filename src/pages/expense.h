#pragma once
// The expense list: every expense as a card, newest first, two to a row; the add button opens the form,
// and a card's menu edits or deletes its expense behind the PIN guard.
#include "models/expense.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QList>

class ExpenseCardHorizontal;
class ExpenseCubit;
class FloatingAddButton;
class ListArea;
class QAbstractButton;
class QGridLayout;
class QScrollArea;

class ExpensePage : public Page {
    Q_OBJECT
public:
    explicit ExpensePage(QWidget *parent = nullptr);
    ~ExpensePage() override;

    static constexpr int columns = 2;
    static constexpr int cellHeight = 227;

    ExpenseCubit *cubit() const { return m_expenseCubit; }
    QAbstractButton *addButton() const;
    // The cards in the order shown, row by row.
    QList<ExpenseCardHorizontal *> cards() const;
    // True while the progress indicator shows in place of the grid.
    bool showsProgress() const;
    // Progress, the failure with "Retry", or the grid.
    ListArea *listArea() const { return m_area; }

protected:
    void onShown() override;
    void dispose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void reload();
    [[nodiscard]] QCoro::Task<> openForm(std::optional<QString> id);
    [[nodiscard]] QCoro::Task<> edit(Expense expense);
    [[nodiscard]] QCoro::Task<> remove(Expense expense);

    ExpenseCubit *m_expenseCubit;
    ListArea *m_area = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_cells = nullptr;
    FloatingAddButton *m_add = nullptr;
};
