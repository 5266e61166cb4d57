#pragma once
// The PIN dialog: asks for the six-digit PIN and lets the backend check it.
#include "widgets/dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class CustomButton;
class PinCheckCubit;
class PinCodeField;

class PinValidation {
public:
    // Shows the dialog over the calling screen and answers true (the backend took the PIN), false (it did
    // not; "Incorrect pin" has shown) or nothing (the user closed the dialog, with its icon or Escape).
    // Clicks outside do not close it. Without a navigator around the screen, answers nothing.
    [[nodiscard]] static QCoro::Task<std::optional<bool>> showPinDialog(QWidget *context);
};

// The dialog's content: the title row with its close icon, the PIN field and "Verify".
class PinDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit PinDialog(QWidget *parent = nullptr);

    PinCodeField *field() const { return m_field; }

private:
    // One check at a time: Enter or another click while the backend answers sends nothing more.
    void verify();
    void render();

    PinCheckCubit *m_cubit;
    PinCodeField *m_field;
    CustomButton *m_verify;
};

// A small round close icon drawn in code.
class CloseIconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CloseIconButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};
