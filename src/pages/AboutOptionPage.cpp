#include "pages/AboutOptionPage.h"

#include "app/navigator.h"
#include "pages/privacy_policy.h"
#include "pages/terms_conditions.h"
#include "services/detach.h"
#include "widgets/arrow_row.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

[[nodiscard]] QCoro::Task<> pushOwnPage(QPointer<Navigator> navigator, std::unique_ptr<QWidget> page)
{
    if (!navigator)
        co_return;
    auto pushed = navigator->pushPage(std::move(page));
    co_await std::move(pushed);
}

} // namespace

AboutOptionPage::AboutOptionPage(QWidget *parent) : Page(QStringLiteral("About"), parent)
{
    setObjectName(QStringLiteral("aboutPage"));
    centreTitle();

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    auto *terms = new ArrowRow(QStringLiteral("Terms of Service"), QStringLiteral("about:Terms of Service"),
                               {}, body());
    connect(terms, &QAbstractButton::clicked, this,
            [this] { open(std::make_unique<TermsAndConditionsPage>()); });
    column->addWidget(terms);
    auto *privacy = new ArrowRow(QStringLiteral("Privacy Policy"), QStringLiteral("about:Privacy Policy"), {},
                                 body());
    connect(privacy, &QAbstractButton::clicked, this, [this] {
        open(std::make_unique<PrivacyPolicyPage>(TextStyle{.fontSize = 17, .fontWeight = QFont::Bold}));
    });
    column->addWidget(privacy);
    column->addStretch(1);
}

void AboutOptionPage::open(std::unique_ptr<QWidget> page)
{
    Navigator *navigator = Navigator::ifTop(this);
    if (!navigator)
        return;
    detach(pushOwnPage(navigator, std::move(page)), "opening a legal page");
}
