#include "widgets/text_input.h"

#include "widgets/look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QValidator>

namespace formatters {

InputFormatter lengthLimit(int max)
{
    return [max](const QString &, const QString &newText) { return newText.left(max); };
}

InputFormatter digitsOnly()
{
    return [](const QString &, const QString &newText) {
        QString out;
        out.reserve(newText.size());
        for (QChar c : newText) {
            if (c >= u'0' && c <= u'9')
                out.append(c);
        }
        return out;
    };
}

InputFormatter numberOnly(NumberKeys keys)
{
    return [keys](const QString &oldText, const QString &newText) {
        const QString trimmed = newText.trimmed();
        return isNumberTyping(trimmed, keys) ? trimmed : oldText;
    };
}

} // namespace formatters

bool isNumberTyping(const QString &text, NumberKeys keys)
{
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'.' && keys.point && ++points == 1)
            continue;
        if (c == u'-' && keys.minus && i == 0)
            continue;
        if (c == u',' && keys.comma)
            continue;
        return false;
    }
    return true;
}

namespace {

// The same rule for a plain line edit; the edit is refused unless it leaves number text.
class NumberValidator : public QValidator {
public:
    NumberValidator(NumberKeys keys, QObject *parent) : QValidator(parent), m_keys(keys) {}

    State validate(QString &input, int &pos) const override
    {
        const QString trimmed = input.trimmed();
        if (!isNumberTyping(trimmed, m_keys))
            return Invalid;
        if (trimmed != input) {
            pos = qBound(0, pos - int(input.size() - trimmed.size()), int(trimmed.size()));
            input = trimmed;
        }
        return Acceptable;
    }

private:
    NumberKeys m_keys;
};

} // namespace

void restrictToNumber(QLineEdit *edit, NumberKeys keys)
{
    if (auto *field = qobject_cast<FieldLineEdit *>(edit))
        field->addInputFormatter(formatters::numberOnly(keys));
    else
        edit->setValidator(new NumberValidator(keys, edit));
}

void TextController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}

// Runs the formatters inside the line edit's own edit cycle, so the line edit changes once and
// reports the formatted text once.
class FieldLineEdit::Formatting : public QValidator {
public:
    explicit Formatting(FieldLineEdit *edit) : QValidator(edit)
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &t) { m_accepted = t; });
    }

    State validate(QString &input, int &pos) const override
    {
        if (m_bypass || m_formatters.empty())
            return Acceptable;
        QString out = input;
        for (const InputFormatter &f : m_formatters)
            out = f(m_accepted, out);
        if (out != input) {
            pos = qBound(0, pos - int(input.size() - out.size()), int(out.size()));
            input = out;
        }
        return Acceptable;
    }

    std::vector<InputFormatter> m_formatters;
    QString m_accepted;
    bool m_bypass = false;
};

FieldLineEdit::FieldLineEdit(Outline outline, QWidget *parent) : QLineEdit(parent), m_outline(outline)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont f = font();
    f.setPixelSize(look::fieldPixelSize);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::PlaceholderText, look::hintGrey);
    pal.setColor(QPalette::Disabled, QPalette::Text, look::ink(97));
    setPalette(pal);
    m_formatting = new Formatting(this);
    setValidator(m_formatting);
    updateMargins();
}

void FieldLineEdit::setPrefixIcon(const QIcon &icon)
{
    m_prefixIcon = icon;
    updateMargins();
    update();
}

void FieldLineEdit::setErrorShown(bool error)
{
    if (m_error == error)
        return;
    m_error = error;
    update();
}

void FieldLineEdit::setInputType(InputType type)
{
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (type) {
    case InputType::text: break;
    case InputType::number: hints = Qt::ImhDigitsOnly; break;
    case InputType::decimal: hints = Qt::ImhFormattedNumbersOnly; break;
    case InputType::phone: hints = Qt::ImhDialableCharactersOnly; break;
    case InputType::email: hints = Qt::ImhEmailCharactersOnly; break;
    case InputType::url: hints = Qt::ImhUrlCharactersOnly; break;
    }
    if (echoMode() != QLineEdit::Normal)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    setInputMethodHints(hints);
}

void FieldLineEdit::setInputFormatters(std::vector<InputFormatter> formatters)
{
    m_formatting->m_formatters = std::move(formatters);
}

void FieldLineEdit::addInputFormatter(InputFormatter formatter)
{
    m_formatting->m_formatters.push_back(std::move(formatter));
}

void FieldLineEdit::setTextUnformatted(const QString &text)
{
    m_formatting->m_bypass = true;
    setText(text);
    m_formatting->m_bypass = false;
}

void FieldLineEdit::updateMargins()
{
    // Content padding 10 across; an icon in front takes a 48-wide box of its own.
    const int left = m_prefixIcon.isNull() ? look::contentPadH : 48;
    setTextMargins(left - 2, look::contentPadV, look::contentPadH - 2, look::contentPadV);
}

QSize FieldLineEdit::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    return {qMax(s.width(), 200), qMax(s.height(), 48)};
}

QSize FieldLineEdit::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    return {s.width(), qMax(s.height(), 48)};
}

void FieldLineEdit::paintEvent(QPaintEvent *event)
{
    const bool prefix = !m_prefixIcon.isNull();
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (prefix) {
            p.setPen(Qt::NoPen);
            p.setBrush(look::prefixFill);
            p.drawRoundedRect(r, look::radius, look::radius);
            const QRect iconRect(12, (height() - 24) / 2, 24, 24);
            m_prefixIcon.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        }
    }
    QLineEdit::paintEvent(event);
    if (prefix)
        return; // a field with an icon in front has no outline
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color;
    qreal width;
    if (hasFocus()) {
        color = m_error ? look::errorRed : look::focusBlue;
        width = 2.0;
    } else if (m_error) {
        color = look::errorRed;
        width = m_outline == Outline::grey ? 1.5 : 1.0;
    } else if (m_outline == Outline::grey) {
        color = look::fieldBorder;
        width = 1.5;
    } else {
        color = look::ink(isEnabled() ? 97 : 31);
        width = 1.0;
    }
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    const qreal inset = width / 2.0 + 0.5;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), look::radius, look::radius);
}

void FieldLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void FieldLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange)
        update();
}
