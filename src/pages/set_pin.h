#pragma once
// Sets the first PIN (isChange false), or changes or deletes it (isChange true).
#include "services/set_or_change_pin.h"
#include "widgets/dialog_frame.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <any>
#include <optional>

class CustomButton;
class PinFormField;
class TextController;

class SetPinPage : public Page {
    Q_OBJECT
public:
    explicit SetPinPage(bool isChange, QWidget *parent = nullptr);
    ~SetPinPage() override;

    bool isChange() const { return m_isChange; }

private:
    void submit();
    [[nodiscard]] QCoro::Task<> setOrChange(std::optional<qint64> oldPin, qint64 newPin);
    void openDeleteDialog();
    [[nodiscard]] QCoro::Task<> deleteDialog();
    void closeScreen();

    bool m_isChange;
    PinService m_service;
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
    DeletePinDialog(const PinService &service, TextController *controller, QWidget *parent = nullptr);

private:
    void remove();
    [[nodiscard]] QCoro::Task<> verifyThenDelete(qint64 pin);

    PinService m_service;
    QPointer<TextController> m_controller;
    bool m_busy = false;
};
