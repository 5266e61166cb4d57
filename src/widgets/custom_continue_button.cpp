#include "widgets/custom_continue_button.h"

#include "widgets/look.h"

CustomContinueButton::CustomContinueButton(const QString &, std::function<void()> onTap, QMargins padding,
                                           QWidget *parent)
    : CustomButton(QStringLiteral("Continue"), std::move(onTap),
                   Options{.padding = padding,
                           .isLoading = false,
                           .textStyle = std::nullopt,
                           .margin = 0,
                           .buttonType = ButtonType::normal},
                   look::continueGreen, parent)
{
}
