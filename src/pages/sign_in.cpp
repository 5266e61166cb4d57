#include "pages/sign_in.h"

#include "app/assets.h"
#include "app/navigator.h"
#include "blocs/auth/auth_cubit.h"
#include "blocs/overloaded.h"
#include "services/detach.h"
#include "widgets/custom_button.h"
#include "widgets/custom_text_field.h"
#include "widgets/form_field.h"
#include "widgets/look.h"
#include "widgets/spinner.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

const QString pictureResource = QStringLiteral(":/assets/images/sign_in.svg");

// The picture beside the form, filling its share of the window and cropped, never stretched.
class CoverPicture : public QWidget {
public:
    explicit CoverPicture(QWidget *parent) : QWidget(parent), m_svg((ensureAssets(), pictureResource))
    {
        setObjectName(QStringLiteral("signInPicture"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumWidth(120);
    }
    QSize sizeHint() const override { return {720, 800}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), look::accent);
        if (!m_svg.isValid())
            return;
        const QSizeF natural = m_svg.defaultSize();
        const qreal scale = std::max(width() / natural.width(), height() / natural.height());
        const QSizeF size = natural * scale;
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        p.setClipRect(rect());
        m_svg.render(&p, target);
    }

private:
    QSvgRenderer m_svg;
};

// A text that acts as a link: accent blue, underlined under the pointer, reached with Tab.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        setFont(f);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 4, fm.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = font();
        f.setUnderline(underMouse() || hasFocus());
        p.setFont(f);
        p.setPen(isDown() ? look::accent.darker(130) : look::accent);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SignInPage::SignInPage(QWidget *parent)
    : Page(QStringLiteral("Log in"), parent), m_authCubit(new AuthCubit(this))
{
    setObjectName(QStringLiteral("signInPage"));
    // The screen is the form and its picture; there is nowhere to go back to from here.
    appBar()->hide();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_pane = new QStackedWidget(body());
    m_pane->setObjectName(QStringLiteral("signInPane"));
    m_pane->setMinimumWidth(380);
    m_pane->setMaximumWidth(640);

    m_spinner = new QWidget(m_pane);
    m_spinner->setObjectName(QStringLiteral("signInLoading"));
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    auto *spinner = new CircularSpinner(look::accent, 4, m_spinner);
    spinner->setObjectName(QStringLiteral("signInSpinner"));
    spinner->setAccessibleName(QStringLiteral("Signing in"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_pane->addWidget(m_spinner);

    // The form takes the smaller share, the picture the larger.
    row->addWidget(m_pane, 2);
    row->addWidget(new CoverPicture(body()), 3);

    buildForm();
    connect(m_authCubit, &CubitBase::changed, this, &SignInPage::render);
}

SignInPage::~SignInPage() = default;

void SignInPage::dispose() { m_authCubit->close(); }

void SignInPage::buildForm()
{
    if (m_form) {
        m_pane->removeWidget(m_form);
        m_form->deleteLater();
    }
    auto *scroll = new QScrollArea(m_pane);
    scroll->setObjectName(QStringLiteral("signInForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = scroll;

    auto *content = new QWidget;
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    scroll->setWidget(content);

    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(32, 40, 32, 40);
    // The form is as wide as its fields (400) where there is room, and narrower where there is not.
    auto *formColumn = new QWidget(content);
    formColumn->setObjectName(QStringLiteral("signInColumn"));
    formColumn->setMaximumWidth(look::fieldMaxWidth);
    formColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(formColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addStretch(1);
    outer->addWidget(formColumn, 100);
    outer->addStretch(1);

    column->addStretch(1);
    auto *heading = look::textLabel(QStringLiteral("Log in"), 40, QFont::Bold, formColumn, look::headingNavy);
    heading->setWordWrap(true);
    heading->setObjectName(QStringLiteral("signInHeading"));
    column->addWidget(heading);
    column->addSpacing(8);
    auto *subtitle = look::textLabel(QStringLiteral("Enter your credentials to access your account"), 16,
                                     QFont::Normal, formColumn, look::grey600);
    subtitle->setWordWrap(true);
    subtitle->setObjectName(QStringLiteral("signInSubtitle"));
    column->addWidget(subtitle);
    column->addSpacing(36);

    CustomTextField::Options emailOptions;
    emailOptions.label = QStringLiteral("Email ID");
    emailOptions.hintText = QStringLiteral("name@example.com");
    emailOptions.inputType = InputType::email;
    emailOptions.onSaved = [this](const QString &text) { m_email = text; };
    auto *email = new CustomTextField(std::move(emailOptions), formColumn);
    email->setObjectName(QStringLiteral("emailField"));
    column->addWidget(email);
    column->addSpacing(20);

    auto *passwordRow = new QHBoxLayout;
    passwordRow->setContentsMargins(0, 0, 0, 0);
    auto *passwordCaption = look::textLabel(QStringLiteral("Password"), look::labelPixelSize, QFont::Normal,
                                            formColumn, Qt::black);
    passwordRow->addWidget(passwordCaption);
    passwordRow->addStretch(1);
    auto *forgot = new LinkButton(QStringLiteral("Forgot Password?"), formColumn);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    connect(forgot, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            detach(navigator->push(forgotPasswordRoute), "the password reset screen, which returns nothing");
    });
    passwordRow->addWidget(forgot);
    auto *passwordRowWidget = new QWidget(formColumn);
    passwordRowWidget->setLayout(passwordRow);
    column->addWidget(passwordRowWidget);
    column->addSpacing(5);

    CustomTextField::Options passwordOptions;
    passwordOptions.obscureText = true;
    passwordOptions.onSaved = [this](const QString &text) { m_password = text; };
    auto *password = new CustomTextField(std::move(passwordOptions), formColumn);
    password->setObjectName(QStringLiteral("passwordField"));
    password->lineEdit()->setAccessibleName(QStringLiteral("Password"));
    connect(password->lineEdit(), &QLineEdit::returnPressed, this, &SignInPage::login);
    column->addWidget(password);
    column->addSpacing(16);

    auto *remember = new QCheckBox(QStringLiteral("Remember me"), formColumn);
    remember->setObjectName(QStringLiteral("rememberMe"));
    remember->setChecked(m_remember);
    QFont rf = remember->font();
    rf.setPixelSize(16);
    remember->setFont(rf);
    connect(remember, &QCheckBox::toggled, this, [this](bool on) { m_remember = on; });
    column->addWidget(remember, 0, Qt::AlignLeft);
    column->addSpacing(12);

    auto *loginButton = new CustomButton(
        QStringLiteral("Login"), [this] { login(); }, CustomButton::Options{.margin = 0});
    loginButton->setObjectName(QStringLiteral("loginButton"));
    loginButton->setParent(formColumn);
    column->addSpacing(12);
    column->addWidget(loginButton);
    column->addStretch(1);

    // Tab follows the form as it reads: the fields, then Login, then the link beside the password's caption.
    const QList<QWidget *> order{email->lineEdit(), password->lineEdit(), remember, loginButton, forgot};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    m_pane->addWidget(m_form);
    m_pane->setCurrentWidget(m_form);
    email->setFocus();
}

void SignInPage::login()
{
    form::save(m_form);
    // The fields carry no validators, so this always passes; both texts go as typed, even empty.
    if (!form::validate(m_form))
        return;
    detach(m_authCubit->signIn(m_email, m_password), "Signing in");
}

void SignInPage::render()
{
    std::visit(overloaded{
                   [this](const AuthInitial &) { m_pane->setCurrentWidget(m_form); },
                   [this](const AuthLoading &) { m_pane->setCurrentWidget(m_spinner); },
                   [this](const SignInSucces &) {
                       if (Navigator *navigator = Navigator::of(this))
                           navigator->pushAndRemoveAll(QStringLiteral("/home"));
                   },
                   [this](const AuthError &) {
                       // A fresh form: both fields empty, the tick of "Remember me" kept.
                       m_email.clear();
                       m_password.clear();
                       buildForm();
                   },
               },
               m_authCubit->state());
}
