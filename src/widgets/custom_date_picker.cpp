#include "widgets/custom_date_picker.h"

#include "widgets/icons.h"
#include "widgets/look.h"

#include <QToolButton>

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// The calendar popup: closes on Escape like any other popup.
class CalendarPopup : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QCalendarWidget::keyPressEvent(event);
    }
};

// The one separator of the shown form, which is also the one read back.
constexpr QChar separator = u'/';

// The digits of one part of a typed date, at least one and at most `most`; -1 for anything else.
int datePart(QStringView text, int most)
{
    if (text.isEmpty() || text.size() > most)
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Reads day/month/year as the field shows it, leading zeros allowed, the year in four digits. Answers no
// value for another form and a null date for a day the calendar does not have (31/2/2025).
std::optional<QDate> readDate(const QString &text)
{
    const QList<QStringView> parts = QStringView(text).split(separator);
    if (parts.size() != 3)
        return std::nullopt;
    const int day = datePart(parts[0], 2);
    const int month = datePart(parts[1], 2);
    const int year = datePart(parts[2], 4);
    if (day < 0 || month < 0 || parts[2].size() != 4)
        return std::nullopt;
    return QDate(year, month, day);
}

} // namespace

CustomDatePicker::CustomDatePicker(std::function<void(QDate)> onChanged,
                                   std::function<void(std::optional<QDate>)> onSaved, DateValidator validator,
                                   Options options, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_onSaved(std::move(onSaved)),
      m_validator(std::move(validator)), m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new CustomTextField(CustomTextField::Options{
                                      .label = m_options.label,
                                      .hintText = m_options.hintText,
                                      .value = m_options.value ? dateText(*m_options.value) : QString(),
                                      .readonly = !m_options.typing,
                                      .onSaved =
                                          [this](const QString &) {
                                              if (const std::optional<QString> refused = takeTyped())
                                                  showRefusal(*refused, true);
                                              if (m_onSaved)
                                                  m_onSaved(m_options.value);
                                          },
                                      .validator = [this](const QString &) -> std::optional<QString> {
                                          if (std::optional<QString> refused = takeTyped())
                                              return refused;
                                          if (std::optional<QString> refused = std::exchange(m_refusal, {}))
                                              return refused;
                                          return m_validator ? m_validator(m_options.value) : std::nullopt;
                                      },
                                  },
                                  this);
    m_field->setObjectName(QStringLiteral("dateField"));
    layout->addWidget(m_field);
    setMaximumWidth(m_field->maximumWidth());
    m_field->lineEdit()->installEventFilter(this);
    if (m_options.typing) {
        // Clicks place the cursor; the calendar has its own button.
        QAction *open = m_field->lineEdit()->addAction(icons::calendar(), QLineEdit::TrailingPosition);
        open->setText(QStringLiteral("Open calendar"));
        connect(open, &QAction::triggered, this, &CustomDatePicker::openPicker);
        for (QObject *shown : open->associatedObjects())
            if (auto *button = qobject_cast<QAbstractButton *>(shown))
                m_calendarButton = button;
        if (m_calendarButton) {
            m_calendarButton->setObjectName(QStringLiteral("calendarButton"));
            m_calendarButton->setCursor(Qt::PointingHandCursor);
        }
    } else {
        // The whole field is one tap area; the keyboard opens the calendar from the field.
        m_field->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_field->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        setCursor(Qt::PointingHandCursor);
    }
    setFocusProxy(m_field);
    setAccessibleName(m_options.label.isEmpty() ? m_options.hintText : m_options.label);
}

QString CustomDatePicker::dateText(QDate date)
{
    return QString::number(date.day()) + separator + QString::number(date.month()) + separator
           + QString::number(date.year());
}

void CustomDatePicker::setValue(std::optional<QDate> value)
{
    m_refusal.reset();
    m_options.value = value;
    m_field->setValue(value ? dateText(*value) : QString());
}

QDate CustomDatePicker::firstDate() const
{
    return m_options.firstDate.value_or(QDate::currentDate().addDays(-365));
}

QDate CustomDatePicker::lastDate() const
{
    // A range given backwards offers its first day only.
    return qMax(firstDate(), m_options.lastDate.value_or(QDate::currentDate()));
}

QDate CustomDatePicker::openingDate() const
{
    const QDate wanted = m_options.value.value_or(QDate::currentDate());
    return qBound(firstDate(), wanted, lastDate());
}

void CustomDatePicker::openPicker()
{
    if (isPickerOpen())
        return;
    // The calendar opens on a date typed just before.
    if (const std::optional<QString> refused = takeTyped())
        showRefusal(*refused, false);
    auto *cal = new CalendarPopup(this);
    cal->setWindowFlags(Qt::Popup);
    cal->setAttribute(Qt::WA_DeleteOnClose);
    cal->setObjectName(QStringLiteral("datePickerCalendar"));
    cal->setAccessibleName(accessibleName());
    cal->setGridVisible(false);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setFirstDayOfWeek(Qt::Sunday);
    cal->setDateRange(firstDate(), lastDate());
    cal->setSelectedDate(openingDate());
    // Days outside the range cannot be picked: show them as such.
    auto greyOutOfRange = [cal, first = firstDate(), last = lastDate()](int year, int month) {
        cal->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat off;
        off.setForeground(look::grey400);
        const QDate start = QDate(year, month, 1).addDays(-7);
        for (QDate d = start; d <= start.addDays(49); d = d.addDays(1)) {
            if (d < first || d > last)
                cal->setDateTextFormat(d, off);
        }
    };
    connect(cal, &QCalendarWidget::currentPageChanged, cal, greyOutOfRange);
    greyOutOfRange(cal->yearShown(), cal->monthShown());

    QPalette pal = cal->palette();
    pal.setColor(QPalette::Highlight, look::accent);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
        pal.setColor(role, Qt::white);
    cal->setPalette(pal);
    // Weekends look like any other day (the calendar would paint them red).
    QTextCharFormat weekend;
    weekend.setForeground(look::grey900);
    cal->setWeekdayTextFormat(Qt::Saturday, weekend);
    cal->setWeekdayTextFormat(Qt::Sunday, weekend);
    if (auto *prev = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(icons::chevronLeft(Qt::white));
    if (auto *next = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(icons::chevronRight(Qt::white));
    QTextCharFormat header;
    header.setForeground(look::grey900);
    header.setFontWeight(QFont::DemiBold);
    cal->setHeaderTextFormat(header);
    cal->setStyleSheet(
        QStringLiteral(
            "QWidget#qt_calendar_navigationbar { background: %1; min-height: 44px; }"
            "QWidget#qt_calendar_navigationbar QToolButton { color: white; background: transparent;"
            " font-weight: 600; font-size: 15px; padding: 4px 8px; border: none; }"
            "QWidget#qt_calendar_navigationbar QToolButton:hover { background: rgba(255,255,255,40); "
            "border-radius: 6px; }"
            "QWidget#qt_calendar_navigationbar QSpinBox { color: white; background: transparent; font-size: "
            "15px;"
            " selection-background-color: white; selection-color: %1; border: none; }"
            "QWidget#qt_calendar_navigationbar QToolButton::menu-indicator { image: none; width: 0; }"
            "QCalendarWidget QAbstractItemView { font-size: 14px; outline: 0; background: white;"
            " selection-background-color: %1; selection-color: white; }")
            .arg(look::accent.name()));

    connect(cal, &QCalendarWidget::clicked, this, &CustomDatePicker::pick);
    connect(cal, &QCalendarWidget::activated, this, &CustomDatePicker::pick);
    m_calendar = cal;

    cal->resize(320, 300);
    QPoint at = m_field->lineEdit()->mapToGlobal(QPoint(0, m_field->lineEdit()->height() + 4));
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        at.setX(qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - cal->width())));
        if (at.y() + cal->height() > avail.bottom())
            at.setY(
                qMax(avail.top(), m_field->lineEdit()->mapToGlobal(QPoint(0, 0)).y() - cal->height() - 4));
    }
    cal->move(at);
    cal->show();
    cal->setFocus();
}

void CustomDatePicker::pick(QDate date)
{
    if (!date.isValid() || date < firstDate() || date > lastDate())
        return;
    if (m_calendar)
        m_calendar->close();
    setValue(date);
    if (m_onChanged)
        m_onChanged(date);
    if (m_options.typing && m_field->hasError())
        m_field->validate(); // a refusal shown before goes
}

std::optional<QString> CustomDatePicker::takeTyped()
{
    if (!m_options.typing)
        return std::nullopt;
    const QString typed = m_field->text().trimmed();
    const QString shown = m_options.value ? dateText(*m_options.value) : QString();
    if (typed == shown) {
        if (m_field->text() != shown) // blanks around the date
            m_field->setValue(shown);
        return std::nullopt;
    }
    if (typed.isEmpty()) {
        setValue(std::nullopt);
        if (m_options.onCleared)
            m_options.onCleared();
        return std::nullopt;
    }
    const std::optional<QDate> date = readDate(typed);
    QString refusal;
    if (!date)
        refusal = QStringLiteral("Type the date as day/month/year, such as %1")
                      .arg(dateText(qBound(firstDate(), QDate::currentDate(), lastDate())));
    else if (!date->isValid())
        refusal = QStringLiteral("No such date: %1").arg(typed);
    else if (*date < firstDate() || *date > lastDate())
        refusal =
            QStringLiteral("Choose a date from %1 to %2").arg(dateText(firstDate()), dateText(lastDate()));
    if (!refusal.isEmpty()) {
        setValue(m_options.value);
        return refusal;
    }
    const bool changed = *date != m_options.value;
    setValue(*date);
    if (changed && m_onChanged)
        m_onChanged(*date);
    return std::nullopt;
}

void CustomDatePicker::showRefusal(const QString &message, bool blocks)
{
    m_refusal = message;
    m_field->validate(); // answers m_refusal and shows it
    if (blocks)
        m_refusal = message;
    if (m_field->lineEdit()->hasFocus())
        m_field->lineEdit()->selectAll();
}

void CustomDatePicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_options.typing && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()))
        openPicker();
    QWidget::mouseReleaseEvent(event);
}

bool CustomDatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field->lineEdit())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (m_options.typing && enter) {
            // A refused date keeps the cursor here; a good one moves on as any field's Enter does.
            if (const std::optional<QString> refused = takeTyped()) {
                showRefusal(*refused, false);
                return true;
            }
            if (m_field->hasError()) {
                m_refusal.reset();
                m_field->validate();
            }
            return false;
        }
        const bool opens = key->key() == Qt::Key_F4
                           || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))
                           || (!m_options.typing && (key->key() == Qt::Key_Space || enter));
        if (opens) {
            openPicker();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && m_options.typing) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving by the keyboard shows the refusal before anything else is pressed; a click may be the
        // press of the action that validates, which must then not go ahead with the date shown again.
        if (const std::optional<QString> refused = takeTyped())
            showRefusal(*refused, reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason);
        else if (m_field->hasError() && !m_refusal)
            m_field->validate(); // a good date typed over a message
    }
    return QWidget::eventFilter(watched, event);
}
