#include "widgets/custom_date_picker.h"

#include "widgets/icons.h"
#include "widgets/look.h"

#include <QToolButton>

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
                                      .readonly = true,
                                      .onSaved =
                                          [this](const QString &) {
                                              if (m_onSaved)
                                                  m_onSaved(m_options.value);
                                          },
                                      .validator = [this](const QString &) -> std::optional<QString> {
                                          return m_validator ? m_validator(m_options.value) : std::nullopt;
                                      },
                                  },
                                  this);
    m_field->setObjectName(QStringLiteral("dateField"));
    layout->addWidget(m_field);
    setMaximumWidth(m_field->maximumWidth());
    // The whole field is one tap area; the keyboard opens the calendar from the field.
    m_field->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_field->lineEdit()->installEventFilter(this);
    m_field->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    setCursor(Qt::PointingHandCursor);
    setFocusProxy(m_field);
    setAccessibleName(m_options.label.isEmpty() ? m_options.hintText : m_options.label);
}

QString CustomDatePicker::dateText(QDate date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

void CustomDatePicker::setValue(std::optional<QDate> value)
{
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
}

void CustomDatePicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPicker();
    QWidget::mouseReleaseEvent(event);
}

bool CustomDatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool opens = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return
                           || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F4
                           || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
        if (opens) {
            openPicker();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
