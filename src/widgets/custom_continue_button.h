#pragma once
// The green "Continue" button of the entry screens; it reads "Continue" whatever text it is given.
#include "widgets/custom_button.h"

class CustomContinueButton : public CustomButton {
    Q_OBJECT
public:
    CustomContinueButton(const QString &text, std::function<void()> onTap,
                         QMargins padding = {10, 10, 10, 10}, QWidget *parent = nullptr);
};
