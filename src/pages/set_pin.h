#pragma once
// Sets the first PIN (isChange false), or changes or deletes it (isChange true).
#include "widgets/dialog_frame.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <any>

class CustomButton;
class DeletePinCubit;
class SetPinCubit;
class PinFormField;
class TextController;

class SetPinPage : public Page {
    Q_OBJECT
public:
    explicit SetPinPage(bool isChange, QWidget *parent = nullptr);
    ~SetPinPage() override;

    bool isChange() const { return m_isChange; }

protected:
    void dispose() override;

private:
    void submit();
    void render();
    void openDeleteDialog();
    [[nodiscard]] QCoro::Task<> deleteDialog();
    void closeScreen();

    bool m_isChange;
    SetPinCubit *m_cubit;
    TextController *m_oldPin;
    TextController *m_newPin;
    TextController *m_confirmPin;
    TextController *m_deletePin;
    PinFormField *m_oldField = nullptr;
    PinFormField *m_newField = nullptr;
    PinFormField *m_confirmField = nullptr;
    bool m_deleteDialogOpen = false;
};

// The delete dialog's content: "Enter your pin", a PIN field on the screen's controller, "Delete".
class DeletePinDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit DeletePinDialog(TextController *controller, QWidget *parent = nullptr);

private:
    void remove();
    void render();

    DeletePinCubit *m_cubit;
    QPointer<TextController> m_controller;
};
