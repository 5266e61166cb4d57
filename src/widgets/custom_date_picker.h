#pragma once
// A date field: shows the chosen day as 5/3/2024 and opens a calendar within a range on a tap.
#include "widgets/custom_text_field.h"

#include <QCalendarWidget>
#include <QDate>
#include <QPointer>

// The options of CustomDatePicker, named as its callers pass them.
struct CustomDatePickerOptions {
    QString label;
    QString hintText;               // shown while no date is chosen
    std::optional<QDate> value;     // the chosen date
    std::optional<QDate> firstDate; // earliest day offered; default 365 days before today
    std::optional<QDate> lastDate;  // latest day offered; default today
};

class CustomDatePicker : public QWidget {
    Q_OBJECT
public:
    // Answers a message for a refused date (or for none), or no value when it is fine.
    using DateValidator = std::function<std::optional<QString>(const std::optional<QDate> &)>;

    using Options = CustomDatePickerOptions;

    CustomDatePicker(std::function<void(QDate)> onChanged, std::function<void(std::optional<QDate>)> onSaved,
                     DateValidator validator, Options options = {}, QWidget *parent = nullptr);

    // A picked day becomes the value and goes to onChanged; setValue shows a date without calling it.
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

    // 5/3/2024: day, month and year without leading zeros.
    static QString dateText(QDate date);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pick(QDate date);

    std::function<void(QDate)> m_onChanged;
    std::function<void(std::optional<QDate>)> m_onSaved;
    DateValidator m_validator;
    Options m_options;
    CustomTextField *m_field;
    QPointer<QCalendarWidget> m_calendar;
};
