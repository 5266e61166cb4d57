#include "widgets/pin_validation.h"

#include "app/navigator.h"
#include "blocs/overloaded.h"
#include "blocs/pin/pin_check_cubit.h"
#include "services/detach.h"
#include "services/global.h"
#include "services/set_or_change_pin.h"
#include "widgets/custom_button.h"
#include "widgets/pin_code_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// --- CloseIconButton ------------------------------------------------------------------------

CloseIconButton::CloseIconButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("pinCloseButton"));
    setAccessibleName(QStringLiteral("Close"));
    setToolTip(QStringLiteral("Close"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(40, 40);
    setAttribute(Qt::WA_Hover);
}

void CloseIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x14));
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    p.setPen(QPen(QColor(0x42, 0x42, 0x42), 2.2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(rect()).center();
    const qreal r = 7;
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void CloseIconButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CloseIconButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void CloseIconButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

// --- PinDialog ------------------------------------------------------------------------------

PinDialog::PinDialog(QWidget *parent) : QWidget(parent), m_cubit(new PinCheckCubit(this))
{
    setObjectName(QStringLiteral("pinDialog"));
    setAccessibleName(QStringLiteral("Enter your pin"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Enter your pin"), this);
    title->setObjectName(QStringLiteral("pinDialogTitle"));
    QFont tf = title->font();
    tf.setPixelSize(22);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    titleRow->addWidget(title, 1);
    auto *closeButton = new CloseIconButton(this);
    titleRow->addWidget(closeButton, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    column->addSpacing(20);

    m_field = new PinCodeField(this);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    m_verify = new CustomButton(QStringLiteral("Verify"), [this] { verify(); });
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    m_verify->setParent(this);
    column->addWidget(m_verify, 0, Qt::AlignHCenter);

    connect(closeButton, &QAbstractButton::clicked, this, [this] { close(std::nullopt); });
    Navigator::closesOnEscape(closeButton);
    connect(m_field, &QLineEdit::returnPressed, this, &PinDialog::verify);
    connect(m_cubit, &CubitBase::changed, this, &PinDialog::render);
    setFocusProxy(m_field);
    m_field->setFocus();
}

void PinDialog::verify()
{
    const std::optional<qint64> pin = PinService::parsePin(m_field->text());
    if (!pin || m_cubit->checking())
        return;
    detach(m_cubit->verify(*pin), "Checking the PIN");
}

void PinDialog::render()
{
    std::visit(overloaded{
                   [](const PinCheckInitial &) {},
                   [](const PinChecking &) {},
                   // The dialog stays open; the interceptor has shown the backend's message.
                   [](const PinCheckFailed &) {},
                   [this](const PinChecked &checked) {
                       m_field->clear();
                       close(checked.verified);
                       if (!checked.verified)
                           globalServices().errorSnackBar(QStringLiteral("Incorrect pin"));
                   },
               },
               m_cubit->state());
}

void PinDialog::close(std::optional<bool> answer)
{
    Navigator *navigator = Navigator::of(this);
    // An answer that comes after the dialog was closed (or covered) must not close another route.
    if (!navigator || !navigator->isTopRoute(this))
        return;
    navigator->pop(answer ? std::any(*answer) : std::any());
}

// --- showPinDialog --------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> PinValidation::showPinDialog(QWidget *context)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) {
        qWarning().noquote() << "The PIN dialog has no screen to show on.";
        co_return std::nullopt;
    }
    const std::any answer = co_await navigator->showDialog(std::make_unique<PinDialog>(), false);
    if (const bool *verified = std::any_cast<bool>(&answer))
        co_return *verified;
    co_return std::nullopt;
}
