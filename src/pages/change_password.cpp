#include "pages/change_password.h"

#include "app/navigator.h"
#include "blocs/auth/change_password_cubit.h"
#include "blocs/overloaded.h"
#include "services/detach.h"
#include "services/global.h"
#include "widgets/custom_button.h"
#include "widgets/custom_text_field.h"
#include "widgets/look.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

int characters(const QString &text) { return int(text.toUcs4().size()); }

} // namespace

ChangePassword::ChangePassword(std::optional<User> user, QWidget *parent)
    : Page(QStringLiteral("Change Password"), parent), m_cubit(new ChangePasswordCubit(this)),
      m_user(std::move(user))
{
    setObjectName(QStringLiteral("changePasswordPage"));

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("changePasswordContent"));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    // The fields as wide as the shared field (400) where there is room, centred, narrower where there is not.
    auto *outerRow = new QHBoxLayout(content);
    outerRow->setContentsMargins(24, 16, 24, 24);
    auto *form = new QWidget(content);
    form->setMaximumWidth(look::fieldMaxWidth);
    outerRow->addStretch(1);
    outerRow->addWidget(form, 100);
    outerRow->addStretch(1);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Anchored to the bottom: the space above takes what the fields leave.
    column->addStretch(1);

    CustomTextField::Options emailOptions{.label = QStringLiteral("Email")};
    if (m_user) {
        emailOptions.value = m_user->email.value_or(QString());
        emailOptions.readonly = true;
    }
    auto *email = new CustomTextField(std::move(emailOptions), form);
    email->setObjectName(QStringLiteral("emailField"));
    column->addWidget(email);
    column->addSpacing(16);

    struct Hidden {
        const char *label;
        const char *name;
        QString ChangePassword::*target;
    };
    const Hidden fields[] = {
        {"Current Password", "currentPasswordField", &ChangePassword::m_currentPassword},
        {"New Password", "newPasswordField", &ChangePassword::m_newPassword},
        {"Confirm New Password", "confirmPasswordField", &ChangePassword::m_confirmation},
    };
    QList<QLineEdit *> typed;
    for (const Hidden &f : fields) {
        auto target = f.target;
        auto *field = new CustomTextField(
            CustomTextField::Options{
                .label = QString::fromLatin1(f.label),
                .obscureText = true,
                .onChanged = [this, target](const QString &text) { this->*target = text; }},
            form);
        field->setObjectName(QString::fromLatin1(f.name));
        typed.append(field->lineEdit());
        column->addWidget(field);
        column->addSpacing(16); // the invisible divider after each field
    }

    auto *button = new CustomButton(QStringLiteral("Change"), [this] { change(); });
    button->setObjectName(QStringLiteral("changeButton"));
    button->setParent(form);
    form::submitOnEnter(typed, button);
    // Typing starts in the first field that takes it.
    (m_user ? typed.first() : email->lineEdit())->setFocus();
    column->addWidget(button, 0, Qt::AlignHCenter);
    connect(m_cubit, &CubitBase::changed, this, &ChangePassword::render);
}

ChangePassword::~ChangePassword() = default;

void ChangePassword::dispose() { m_cubit->close(); }

void ChangePassword::change()
{
    if (m_cubit->busy())
        return;
    // The length first: a short password is refused whatever its confirmation says.
    if (characters(m_newPassword) < 8) {
        globalServices().errorSnackBar(tooShort);
        return;
    }
    if (m_newPassword != m_confirmation) {
        globalServices().errorSnackBar(notMatched);
        return;
    }
    detach(m_cubit->change(m_user ? m_user->email : std::nullopt, m_currentPassword, m_newPassword,
                           m_confirmation),
           "changing the password");
}

void ChangePassword::render()
{
    std::visit(overloaded{
                   [](const ChangePasswordInitial &) {},
                   [](const ChangePasswordLoading &) {},
                   // The screen stays with what was typed; the interceptor has shown the backend's message.
                   [](const ChangePasswordFailed &) {},
                   [this](const ChangePasswordDone &done) {
                       if (done.accepted)
                           globalServices().successSnackBar(changed);
                       else
                           globalServices().errorSnackBar(failed);
                       m_result = done.accepted;
                       Navigator::popIfTop(this);
                   },
               },
               m_cubit->state());
}
