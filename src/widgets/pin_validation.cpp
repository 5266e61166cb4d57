#include "widgets/pin_validation.h"

#include "app/navigator.h"
#include "blocs/overloaded.h"
#include "blocs/pin/pin_check_cubit.h"
#include "services/detach.h"
#include "services/global.h"
#include "services/set_or_change_pin.h"
#include "widgets/custom_button.h"
#include "widgets/dialog_frame.h"
#include "widgets/look.h"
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
        p.setBrush(look::ink(0x14));
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    p.setPen(QPen(look::grey800, 2.2, Qt::SolidLine, Qt::RoundCap));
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

PinDialog::PinDialog(QWidget *parent)
    : DialogFrame(QStringLiteral("pinDialog"), QStringLiteral("Enter your pin"),
                  {.margins = QMargins(24, 18, 24, 12),
                   .spacing = 0,
                   .titleWeight = QFont::DemiBold,
                   .titleName = QStringLiteral("pinDialogTitle"),
                   .titleGap = 20},
                  parent),
      m_cubit(new PinCheckCubit(this))
{
    // the close icon and Escape answer nothing
    addCloseButton(new CloseIconButton(this));
    QVBoxLayout *column = content();

    m_field = new PinCodeField(this);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    m_verify = new CustomButton(QStringLiteral("Verify"), [this] { verify(); });
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    m_verify->setParent(this);
    column->addWidget(m_verify, 0, Qt::AlignHCenter);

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
