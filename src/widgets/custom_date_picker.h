#pragma once
// A date field: shows the chosen day as 5/3/2024 and opens a calendar within a range on a tap. With
// `typing` the field also takes a date typed in that form, and a button at its end opens the calendar.
#include "widgets/custom_text_field.h"

#include <QCalendarWidget>
#include <QDate>
#include <QPointer>

class QAbstractButton;

// The options of CustomDatePicker, named as its callers pass them.
struct CustomDatePickerOptions {
    QString label;
    QString hintText;               // shown while no date is chosen
    std::optional<QDate> value;     // the chosen date
    std::optional<QDate> firstDate; // earliest day offered; default 365 days before today
    std::optional<QDate> lastDate;  // latest day offered; default today
    // The field takes a typed d/m/yyyy (leading zeros optional), read on Enter and on leaving the field:
    // a day the calendar would not offer is refused with a message and the last good date comes back.
    bool typing = false;
    std::function<void()> onCleared; // the typed text was emptied: no date is chosen any more
};

class CustomDatePicker : public QWidget {
    Q_OBJECT
public:
    // Answers a message for a refused date (or for none), or no value when it is fine.
    using DateValidator = std::function<std::optional<QString>(const std::optional<QDate> &)>;

    using Options = CustomDatePickerOptions;

    CustomDatePicker(std::function<void(QDate)> onChanged, std::function<void(std::optional<QDate>)> onSaved,
                     DateValidator validator, Options options = {}, QWidget *parent = nullptr);

    // A picked (or typed) day becomes the value and goes to onChanged; setValue shows a date without calling it.
    std::optional<QDate> value() const { return m_options.value; }
    void setValue(std::optional<QDate> value);
    void setFirstDate(std::optional<QDate> date) { m_options.firstDate = date; }
    void setLastDate(std::optional<QDate> date) { m_options.lastDate = date; }

    QDate firstDate() const;
    QDate lastDate() const;
    // The day the calendar opens on: the value (or today), brought into the offered range, since a
    // stored date may lie outside it (an expired product's date lies before today).
    QDate openingDate() const;

    void openPicker();
    bool isPickerOpen() const { return !m_calendar.isNull() && m_calendar->isVisible(); }
    QCalendarWidget *calendar() const { return m_calendar; }

    bool validate() { return m_field->validate(); }
    void save() { m_field->save(); }
    CustomTextField *textField() const { return m_field; }
    // The button at the field's end that opens the calendar; only while typing.
    QAbstractButton *calendarButton() const { return m_calendarButton; }

    // 5/3/2024: day, month and year without leading zeros.
    static QString dateText(QDate date);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pick(QDate date);
    // Takes what was typed: a new date, none when emptied, or the refusal (the last good date shown again).
    std::optional<QString> takeTyped();
    // Shows the refusal under the field; `blocks` keeps it as the answer of the next validation too, for the
    // case that the field was left by a click on the very action that validates.
    void showRefusal(const QString &message, bool blocks);

    std::function<void(QDate)> m_onChanged;
    std::function<void(std::optional<QDate>)> m_onSaved;
    DateValidator m_validator;
    Options m_options;
    CustomTextField *m_field;
    QPointer<QCalendarWidget> m_calendar;
    QAbstractButton *m_calendarButton = nullptr;
    std::optional<QString> m_refusal; // what the next validation answers first
};
