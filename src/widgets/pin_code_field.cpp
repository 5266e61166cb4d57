#include "widgets/pin_code_field.h"

#include "widgets/look.h"
#include "widgets/text_input.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int cellWidth = 48;
constexpr int cellHeight = 56;
constexpr int cellGap = 10;
constexpr int cellRadius = 8;

} // namespace

PinCodeField::PinCodeField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("pinField"));
    setAccessibleName(QStringLiteral("PIN"));
    setMaxLength(cells);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    // Typed digits never show, not even to assistive tools or the clipboard.
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrame(false);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PinCodeField::bind(TextController *controller)
{
    m_controller = controller;
    if (!controller)
        return;
    setText(controller->text());
    connect(this, &QLineEdit::textChanged, controller, [this](const QString &text) {
        if (m_controller && m_controller->text() != text)
            m_controller->setText(text);
    });
    connect(controller, &TextController::textChanged, this, [this](const QString &text) {
        if (this->text() != text)
            setText(text);
    });
}

QSize PinCodeField::sizeHint() const
{
    return {cells * cellWidth + (cells - 1) * cellGap + 4, cellHeight + 4};
}

QSize PinCodeField::minimumSizeHint() const { return sizeHint(); }

void PinCodeField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int filled = int(text().size());
    const int active = hasFocus() ? std::min(filled, cells - 1) : -1;
    const int totalWidth = cells * cellWidth + (cells - 1) * cellGap;
    const qreal left = (width() - totalWidth) / 2.0;
    const qreal top = (height() - cellHeight) / 2.0;

    QFont starFont = font();
    starFont.setPixelSize(26);
    starFont.setBold(true);
    p.setFont(starFont);

    for (int i = 0; i < cells; ++i) {
        const QRectF cell(left + i * (cellWidth + cellGap), top, cellWidth, cellHeight);
        const bool isActive = i == active;
        QPainterPath shape;
        shape.addRoundedRect(cell.adjusted(1, 1, -1, -1), cellRadius, cellRadius);
        p.fillPath(shape, isEnabled() ? look::white : look::disabledFill);
        QPen pen(isActive ? look::accent : (i < filled ? look::grey700 : look::fieldBorder),
                 isActive ? 2.0 : 1.2);
        p.setPen(pen);
        p.drawPath(shape);
        if (i < filled) {
            p.setPen(look::grey900);
            // The star sits a little high in most fonts; centre its visual middle.
            p.drawText(cell.translated(0, 5), Qt::AlignCenter, QStringLiteral("*"));
        } else if (isActive) {
            p.setPen(QPen(look::accent, 2));
            const qreal x = cell.center().x();
            p.drawLine(QPointF(x, cell.top() + 16), QPointF(x, cell.bottom() - 16));
        }
    }
}

void PinCodeField::keyPressEvent(QKeyEvent *event)
{
    // The cells fill from the left: moving the cursor or selecting has no meaning here.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down: event->accept(); return;
    default: break;
    }
    if (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy)
        || event->matches(QKeySequence::Cut)) {
        event->accept();
        return;
    }
    end(false);
    QLineEdit::keyPressEvent(event);
    end(false);
    update();
}

void PinCodeField::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    setFocus(Qt::MouseFocusReason);
    end(false);
}

void PinCodeField::mouseMoveEvent(QMouseEvent *event) { event->accept(); }

void PinCodeField::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }

void PinCodeField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    deselect();
    end(false);
    update();
}

void PinCodeField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

// --- PinFormField ---------------------------------------------------------------------------

PinFormField::PinFormField(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (!label.isEmpty()) {
        auto *caption = new QLabel(label, this);
        caption->setObjectName(QStringLiteral("pinLabel"));
        caption->setTextFormat(Qt::PlainText);
        QFont f = caption->font();
        f.setPixelSize(look::labelPixelSize);
        caption->setFont(f);
        column->addWidget(caption, 0, Qt::AlignHCenter);
        column->addSpacing(8);
    }

    m_field = new PinCodeField(this);
    if (!label.isEmpty())
        m_field->setAccessibleName(label);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    setFocusProxy(m_field);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("pinError"));
    m_error->setTextFormat(Qt::PlainText);
    QPalette pal = m_error->palette();
    pal.setColor(QPalette::WindowText, look::errorRed);
    m_error->setPalette(pal);
    QFont ef = m_error->font();
    ef.setPixelSize(12);
    m_error->setFont(ef);
    // The row keeps its height whether the message shows or not, so the page does not jump.
    m_error->setFixedHeight(QFontMetrics(ef).height() + 8);
    m_error->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_error->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_error);

    connect(m_field, &QLineEdit::textEdited, this, [this] {
        m_touched = true;
        updateError();
    });
    connect(m_field, &QLineEdit::textChanged, this, &PinFormField::updateError);
}

QString PinFormField::text() const { return m_field->text(); }

QString PinFormField::errorText() const { return m_error->text(); }

void PinFormField::updateError()
{
    const bool show = m_touched && m_field->text().size() < PinCodeField::cells;
    m_error->setText(show ? QStringLiteral("Invalid pin") : QString());
    m_field->setAccessibleDescription(m_error->text());
}
