#include "widgets/pin_validation.h"

#include "app/navigator.h"
#include "services/detach.h"
#include "services/global.h"
#include "widgets/custom_button.h"
#include "widgets/dialog_frame.h"
#include "widgets/look.h"
#include "widgets/pin_code_field.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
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
                  parent)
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
    setFocusProxy(m_field);
    m_field->setFocus();
}

void PinDialog::verify()
{
    const std::optional<qint64> pin = PinService::parsePin(m_field->text());
    if (!pin || m_checking)
        return;
    m_checking = true;
    detach(verifyTyped(*pin), "Checking the PIN");
}

QCoro::Task<> PinDialog::verifyTyped(qint64 pin)
{
    QPointer<PinDialog> self(this);
    bool verified = false;
    try {
        verified = co_await m_service.verifyPin(pin);
    } catch (const std::exception &e) {
        // The dialog stays open; the interceptor has shown the backend's message.
        qWarning().noquote() << "The PIN could not be checked:" << e.what();
        if (self)
            m_checking = false;
        co_return;
    }
    if (!self)
        co_return;
    m_field->clear();
    close(verified);
    if (!verified)
        globalServices().errorSnackBar(QStringLiteral("Incorrect pin"));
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
