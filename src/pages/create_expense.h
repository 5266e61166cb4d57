#pragma once
// The expense form: a new expense, or an existing one loaded and saved again; closes with true once saved.
#include "models/input/expense_form_input.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <optional>

class CustomButton;
class CustomDropDownField;
class CustomTextField;
class ExpenseCubit;
class ListArea;

class CreateExpensePage : public Page {
    Q_OBJECT
public:
    explicit CreateExpensePage(std::optional<QString> id, QWidget *parent = nullptr);
    ~CreateExpensePage() override;

    static constexpr int amountLength = 10;
    static inline const QStringList paymentModes{QStringLiteral("Cash"), QStringLiteral("Bank Transfer")};

    const std::optional<QString> &id() const { return m_id; }
    const ExpenseFormInput &formInput() const { return m_formInput; }
    ExpenseCubit *cubit() const { return m_expenseCubit; }
    CustomTextField *headerField() const { return m_header; }
    CustomTextField *amountField() const { return m_amount; }
    CustomTextField *descriptionField() const { return m_description; }
    CustomDropDownField *paymentField() const { return m_payment; }
    CustomButton *saveButton() const { return m_save; }
    // Progress while the expense to edit loads, its failure with "Retry", else the form.
    ListArea *formArea() const { return m_area; }

protected:
    void onShown() override;
    void dispose() override;

private:
    void showInput();
    void save();
    void render();
    void showLoad();

    std::optional<QString> m_id;
    ExpenseFormInput m_formInput;
    ExpenseCubit *m_expenseCubit;
    CustomTextField *m_header = nullptr;
    CustomTextField *m_amount = nullptr;
    CustomTextField *m_description = nullptr;
    CustomDropDownField *m_payment = nullptr;
    CustomButton *m_save = nullptr;
    ListArea *m_area = nullptr;
    // An edit offers Save only once its expense has loaded: a Save before would post a new expense.
    bool m_loaded = false;
    bool m_closing = false;
};
