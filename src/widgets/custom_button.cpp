#include "widgets/custom_button.h"

#include "widgets/look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

QString toString(ButtonType type)
{
    switch (type) {
    case ButtonType::normal: return QStringLiteral("ButtonType.normal");
    case ButtonType::outlined: return QStringLiteral("ButtonType.outlined");
    }
    return {};
}

CustomButton::CustomButton(const QString &text, std::function<void()> onTap, Options options, QWidget *parent)
    : CustomButton(text, std::move(onTap), std::move(options), look::accent, parent)
{
}

CustomButton::CustomButton(const QString &text, std::function<void()> onTap, Options options, QColor fill,
                           QWidget *parent)
    : QAbstractButton(parent), m_options(std::move(options)), m_onTap(std::move(onTap)), m_fill(fill)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, &CustomButton::handleClick);
}

void CustomButton::handleClick()
{
    if (m_options.isLoading)
        return;
    Q_EMIT tapped();
    if (m_onTap)
        m_onTap();
}

void CustomButton::setLoading(bool loading)
{
    if (m_options.isLoading == loading)
        return;
    m_options.isLoading = loading;
    if (loading)
        setDown(false);
    setAccessibleDescription(loading ? QStringLiteral("Busy") : QString());
    updateSpinnerTimer();
    update();
}

void CustomButton::setPadding(const QMargins &padding)
{
    m_options.padding = padding;
    updateGeometry();
    update();
}

void CustomButton::setMargin(int margin)
{
    m_options.margin = margin;
    updateGeometry();
    update();
}

void CustomButton::setButtonType(ButtonType type)
{
    m_options.buttonType = type;
    update();
}

void CustomButton::setTextStyle(std::optional<TextStyle> style)
{
    m_options.textStyle = std::move(style);
    updateGeometry();
    update();
}

QRect CustomButton::buttonRect() const
{
    const int m = m_options.margin;
    return rect().adjusted(m, m, -m, -m);
}

QFont CustomButton::captionFont() const
{
    QFont f = font();
    f.setPixelSize(look::captionPixelSize);
    f.setWeight(QFont::Bold);
    if (m_options.textStyle) {
        if (m_options.textStyle->fontSize)
            f.setPixelSize(qRound(*m_options.textStyle->fontSize));
        if (m_options.textStyle->fontWeight)
            f.setWeight(*m_options.textStyle->fontWeight);
    }
    return f;
}

QColor CustomButton::captionColor() const
{
    if (m_options.textStyle && m_options.textStyle->color)
        return *m_options.textStyle->color;
    return m_options.buttonType == ButtonType::outlined ? m_fill : look::white;
}

QSize CustomButton::sizeHint() const
{
    const QFontMetrics fm(captionFont());
    const QMargins &p = m_options.padding;
    const int w = qMax(look::buttonMinWidth, fm.horizontalAdvance(text()) + p.left() + p.right());
    const int h = qMax(look::buttonMinHeight, qMax(fm.height(), 36) + p.top() + p.bottom());
    const int m = m_options.margin;
    return {w + 2 * m, h + 2 * m};
}

QSize CustomButton::minimumSizeHint() const { return sizeHint(); }

bool CustomButton::hitButton(const QPoint &pos) const
{
    return !m_options.isLoading && buttonRect().contains(pos);
}

void CustomButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool activates = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter
                           || key == Qt::Key_Select;
    if (activates && m_options.isLoading) {
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CustomButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CustomButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CustomButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updateSpinnerTimer();
}

void CustomButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    updateSpinnerTimer();
}

void CustomButton::updateSpinnerTimer()
{
    const bool run = m_options.isLoading && isVisible();
    if (run && !m_spinnerTimer) {
        m_spinnerTimer = startTimer(16);
    } else if (!run && m_spinnerTimer) {
        killTimer(m_spinnerTimer);
        m_spinnerTimer = 0;
    }
}

void CustomButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinnerTimer) {
        QAbstractButton::timerEvent(event);
        return;
    }
    ++m_spinnerStep;
    update();
}

void CustomButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = buttonRect();
    const bool outlined = m_options.buttonType == ButtonType::outlined;
    const QColor fg = captionColor();

    QColor fill = outlined ? look::transparent : m_fill;
    if (!isEnabled() && !outlined)
        fill.setAlphaF(0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, look::radius, look::radius);

    // Hover, focus and press show as a veil of the caption colour, as on the rest of the forms.
    qreal veil = 0;
    if (!m_options.isLoading && isEnabled()) {
        if (isDown())
            veil = 0.16;
        else if (hasFocus() && focusPolicy() != Qt::NoFocus)
            veil = 0.12;
        else if (m_hover)
            veil = 0.08;
    }
    if (veil > 0) {
        QColor v = outlined ? m_fill : look::white;
        v.setAlphaF(veil);
        p.setBrush(v);
        p.drawRoundedRect(r, look::radius, look::radius);
    }

    if (outlined) {
        QColor line = m_fill;
        if (!isEnabled())
            line.setAlphaF(0.38);
        p.setPen(QPen(line, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), look::radius - 1, look::radius - 1);
    }

    const QMargins &pad = m_options.padding;
    const QRectF content = r.adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom());
    if (m_options.isLoading) {
        const qreal side = qMin<qreal>(36, qMin(content.width(), content.height()));
        const QRectF arc(content.center().x() - side / 2 + 2, content.center().y() - side / 2 + 2, side - 4,
                         side - 4);
        QPen pen(fg, 4);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const int start = -(m_spinnerStep * 10) % 360;
        const int span = int(150 + 110 * std::sin(m_spinnerStep / 14.0));
        p.drawArc(arc, start * 16, span * 16);
        return;
    }

    QColor textColor = fg;
    if (!isEnabled())
        textColor.setAlphaF(0.38);
    p.setPen(textColor);
    p.setFont(captionFont());
    p.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, text());
}
