// The shared form components and helpers, driven as a user drives them.
#include "models/party.h"
#include "widgets/custom_button.h"
#include "widgets/custom_continue_button.h"
#include "widgets/custom_date_picker.h"
#include "widgets/custom_drop_down.h"
#include "widgets/custom_text_field.h"
#include "widgets/custom_text_field2.h"
#include "widgets/helpers.h"
#include "widgets/icons.h"
#include "widgets/look.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using OptText = std::optional<QString>;
// Registers std::optional<QString> with Qt's meta-type system so that validateAmountText_data can
// declare an OptText column and QFETCH can read it back; a default OptText (nullopt) stands for
// "accepted".
Q_DECLARE_METATYPE(OptText)

namespace {

// Asks Qt's accessibility layer for the widget's interface and returns the Name it reports, which
// is what a screen reader announces; with no interface the result is an empty string, so a
// comparison fails instead of crashing.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Builds a Validator that returns the message while the text has fewer than n characters (counted
// by QString::size) and nullopt, meaning valid, otherwise. For example, minimum(3, ...) refuses
// "Ra" (2 < 3) and passes "Ravi".
Validator minimum(int n, const QString &message)
{
    return [n, message](const QString &t) -> std::optional<QString> {
        if (t.size() < n)
            return message;
        return std::nullopt;
    };
}

} // namespace

// Each private slot is one test and runs in declaration order; a slot ending in _data fills rows
// and its same-named partner runs once per row.
class TestWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Switches QStandardPaths to Qt's test locations for the whole run, so any standard-path
    // lookup made by the widgets resolves away from the user's real directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Data-driven pairs: the _data slot declares columns and rows, and the slot after it fetches
    // one row per run.
    void validateAmountText_data();
    void validateAmountText();
    void currentdateText_data();
    void currentdateText();

    // The button tests: taps, the loading state, the drawn look, and the fixed caption of the
    // continue button.
    void buttonTapsReachTheAction();
    void loadingButtonIgnoresTaps();
    void buttonLook();
    void continueButtonAlwaysReadsContinue();

    // The text field tests: validator messages, form-wide validation and saving, values and change
    // callbacks, typing limits, and the controller-backed second field.
    void textFieldShowsValidatorMessage();
    void formValidatesShownFieldsOnly();
    void textFieldValueAndChanges();
    void lengthLimitShapesTypingOnly();
    void textField2FollowsItsController();
    void textField2SubmitsAndMovesOn();

    // The date picker tests: range and opening day, picking and cancelling, and validating and
    // saving through a form.
    void datePickerRange_data();
    void datePickerRange();
    void datePickerPicksAndCancels();
    void datePickerValidatesAndSavesItsValue();

    void dropDownDefaultValidation();
    void dropDownChoice();

    void partySuggestionTile();
    void accessibleNames();
    void formScreenshot();
};

// The rows pin down the order of the checks in validateAmountText. A comma is refused first, even
// ahead of letters ("abc,1"). The text must then be a plain decimal with no blanks, exponent, NaN
// or inf. The value is capped at 99999 inclusive, compared by value, so "99999.00" passes while
// "99999.01" and "99999.5" do not.
void TestWidgets::validateAmountText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptText>("message");
    const OptText ok;
    // An empty amount is accepted, while a lone space (the "blank" row) is refused: blanks are
    // never trimmed here.
    QTest::newRow("empty") << "" << ok;
    QTest::newRow("maximum itself") << "99999" << ok;
    QTest::newRow("maximum with zero fraction") << "99999.00" << ok;
    QTest::newRow("fraction") << "12.5" << ok;
    // A leading minus is accepted by the validator itself; keeping "-" out of amount fields is
    // left to the typing restriction.
    QTest::newRow("signed") << "-20" << ok;
    QTest::newRow("thousands comma") << "1,000" << OptText(amountMessages::comma);
    QTest::newRow("comma alone") << "," << OptText(amountMessages::comma);
    QTest::newRow("comma wins over letters") << "abc,1" << OptText(amountMessages::comma);
    QTest::newRow("above maximum") << "100000" << OptText(amountMessages::maximum);
    QTest::newRow("half above") << "99999.5" << OptText(amountMessages::maximum);
    QTest::newRow("cent above") << "99999.01" << OptText(amountMessages::maximum);
    QTest::newRow("letters") << "abc" << OptText(amountMessages::notNumber);
    QTest::newRow("two points") << "1.2.3" << OptText(amountMessages::notNumber);
    QTest::newRow("exponent") << "1e5" << OptText(amountMessages::notNumber);
    QTest::newRow("blank") << " " << OptText(amountMessages::notNumber);
    QTest::newRow("padded number") << " 12" << OptText(amountMessages::notNumber);
    QTest::newRow("not a number word") << "NaN" << OptText(amountMessages::notNumber);
    QTest::newRow("infinity") << "inf" << OptText(amountMessages::notNumber);
}

void TestWidgets::validateAmountText()
{
    QFETCH(QString, text);
    QFETCH(OptText, message);
    // The leading :: picks the free function validateAmountText, not this slot of the same name;
    // without it the call would not compile.
    QCOMPARE(::validateAmountText(text), message);
}

// The expected format is day.month.year without zero padding, a bar, then 12-hour time with
// two-digit minutes and AM/PM. 00:30 becomes "12:30 AM" and 12:00 becomes "12:00 PM".
void TestWidgets::currentdateText_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("evening") << QDateTime(QDate(2024, 3, 5), QTime(21, 5)) << "5.3.2024 | 9:05 PM";
    QTest::newRow("after midnight") << QDateTime(QDate(2024, 12, 15), QTime(0, 30))
                                    << "15.12.2024 | 12:30 AM";
    QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << "1.1.2024 | 12:00 AM";
    QTest::newRow("noon") << QDateTime(QDate(2024, 7, 9), QTime(12, 0)) << "9.7.2024 | 12:00 PM";
    // Seconds are dropped, not rounded: 11:59:59 reads "11:59 AM", not noon.
    QTest::newRow("before noon") << QDateTime(QDate(2024, 7, 9), QTime(11, 59, 59)) << "9.7.2024 | 11:59 AM";
    // A UTC time keeps its own fields: no shift into local time.
    QTest::newRow("utc as held") << QDateTime(QDate(2023, 10, 31), QTime(23, 10), Qt::UTC)
                                 << "31.10.2023 | 11:10 PM";
}

void TestWidgets::currentdateText()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    // :: again selects the free function over the slot of the same name.
    QCOMPARE(::currentdateText(time), text);
    // currentdate hands back a new QLabel that the test owns, so the unique_ptr deletes it. Its
    // text must match currentdateText exactly and its font must be 13 pixels.
    std::unique_ptr<QLabel> label(currentdate(time));
    QCOMPARE(label->text(), text);
    QCOMPARE(label->font().pixelSize(), 13);
}

// Counts the action's runs. One click inside the drawn button gives 1, a click in the margin
// leaves 1, and Return and Space on the focused button each add one, for 3.
void TestWidgets::buttonTapsReachTheAction()
{
    int taps = 0;
    CustomButton button(QStringLiteral("Save"), [&] { ++taps; });
    button.show();
    // Waits until the window is exposed, so that the synthesized mouse clicks reach a shown
    // widget.
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    // Clicks the centre of buttonRect(), the drawn area inside the margin, rather than the centre
    // of the whole widget.
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.buttonRect().center());
    QCOMPARE(taps, 1);
    // The margin around the button is not part of it.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(taps, 1);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(taps, 3);
}

// While loading, every way in (mouse, Return, Space and the programmatic click()) must neither run
// the action nor emit tapped. Once setLoading(false) is called, a single click does both exactly
// once.
void TestWidgets::loadingButtonIgnoresTaps()
{
    int taps = 0;
    CustomButton button(QStringLiteral("Save"), [&] { ++taps; }, {.isLoading = true});
    // Spying on tapped checks the signal apart from the callback, so a button that blocks one but
    // not the other still fails.
    QSignalSpy tapped(&button, &CustomButton::tapped);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    // A second tap on a save under way must not save twice.
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.buttonRect().center());
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    button.click();
    QCOMPARE(taps, 0);
    QCOMPARE(tapped.count(), 0);
    // The caption stays the button's name while the spinner shows.
    QCOMPARE(accessibleName(&button), QStringLiteral("Save"));

    // Clearing the loading state must restore taps without rebuilding the button.
    button.setLoading(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.buttonRect().center());
    QCOMPARE(taps, 1);
    QCOMPARE(tapped.count(), 1);
}

void TestWidgets::buttonLook()
{
    // toString yields the qualified enum name, e.g. "ButtonType.normal".
    QCOMPARE(toString(ButtonType::normal), QStringLiteral("ButtonType.normal"));
    QCOMPARE(toString(ButtonType::outlined), QStringLiteral("ButtonType.outlined"));

    CustomButton normal(QStringLiteral("Login"), {});
    CustomButton outlined(QStringLiteral("Create Product"), {},
                          {.margin = 0, .buttonType = ButtonType::outlined});
    normal.resize(normal.sizeHint());
    outlined.resize(outlined.sizeHint());
    // Sized to its hint, a normal button's drawn area is at least 300 by 60, and its 20-pixel
    // default margin places the area at (20,20). The outlined button, built with margin 0, starts
    // at the origin.
    QVERIFY(normal.buttonRect().width() >= 300 && normal.buttonRect().height() >= 60);
    QCOMPARE(normal.buttonRect().topLeft(), QPoint(20, 20));
    QCOMPARE(outlined.buttonRect().topLeft(), QPoint(0, 0));

    const QImage n = normal.grab().toImage();
    const QImage o = outlined.grab().toImage();
    // grab() renders at the screen's device pixel ratio, so logical points are scaled before
    // reading a pixel. At ratio 2, the logical point (32,24) is read at (64,48).
    const qreal dpr = n.devicePixelRatio();
    auto at = [dpr](const QImage &img, QPoint p) { return img.pixelColor(p * dpr); };
    // Filled in the accent blue inside, nothing in the margin; the outlined one only has its line.
    QCOMPARE(at(n, normal.buttonRect().topLeft() + QPoint(12, 4)), look::accent);
    QVERIFY(at(n, QPoint(5, 5)) != look::accent);
    // Inside the outlined button is not accent-filled, but the top-centre pixel at y = 0 lies on
    // its outline and must be accent.
    QVERIFY(at(o, outlined.buttonRect().topLeft() + QPoint(12, 8)) != look::accent);
    QCOMPARE(at(o, QPoint(outlined.width() / 2, 0)), look::accent);
}

void TestWidgets::continueButtonAlwaysReadsContinue()
{
    int taps = 0;
    // The "Save" caption passed in is ignored: the button's text and accessible name both read
    // "Continue".
    CustomContinueButton button(QStringLiteral("Save"), [&] { ++taps; });
    QCOMPARE(button.text(), QStringLiteral("Continue"));
    QCOMPARE(accessibleName(&button), QStringLiteral("Continue"));
    // With margin 0, the grab's pixel (12,4) already lies inside the button and must be the
    // continue green.
    QCOMPARE(button.margin(), 0);
    button.resize(button.sizeHint());
    QVERIFY(button.width() >= 300 && button.height() >= 60);
    const QImage img = button.grab().toImage();
    QCOMPARE(img.pixelColor(QPoint(12, 4) * img.devicePixelRatio()), look::continueGreen);
    button.click();
    QCOMPARE(taps, 1);
}

void TestWidgets::textFieldShowsValidatorMessage()
{
    // Validating the empty field fails (0 < 3). The message then shows in the child label named
    // "fieldError" and also becomes the line edit's accessible description.
    CustomTextField field(
        {.label = QStringLiteral("Name"), .validator = minimum(3, QStringLiteral("Minimum 3 character"))});
    field.show();
    // Counts errorChanged emissions: one when the message appears and one when validation clears
    // it. Keystrokes in between emit none, giving the 2 checked below.
    QSignalSpy changed(&field, &FormFieldWidget::errorChanged);

    QVERIFY(!field.validate());
    QCOMPARE(field.errorText(), QStringLiteral("Minimum 3 character"));
    auto *shown = field.findChild<QLabel *>(QStringLiteral("fieldError"));
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->text(), QStringLiteral("Minimum 3 character"));
    QCOMPARE(field.lineEdit()->accessibleDescription(), QStringLiteral("Minimum 3 character"));

    // The message stays until the form validates again.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("Ravi"));
    // Typing a valid "Ravi" leaves the old message showing; only the next validate() clears it.
    QVERIFY(shown->isVisible());
    QVERIFY(field.validate());
    QVERIFY(!shown->isVisible());
    QVERIFY(field.errorText().isEmpty());
    QCOMPARE(changed.count(), 2);

    // Without a validator a field is always valid.
    CustomTextField free;
    QVERIFY(free.validate());
}

// The form is never shown, so "shown" means not hidden inside the form: hiding hiddenPart is what
// takes gst out of validation and saving.
void TestWidgets::formValidatesShownFieldsOnly()
{
    QWidget form;
    auto *column = new QVBoxLayout(&form);
    QStringList saved;
    auto *name = new CustomTextField(
        {.label = QStringLiteral("Name"),
         .onSaved = [&](const QString &t) { saved << QStringLiteral("name=") + t; },
         .validator = minimum(3, QStringLiteral("Minimum 3 character"))});
    auto *phone = new CustomTextField(
        {.label = QStringLiteral("Phone Number"),
         .onSaved = [&](const QString &t) { saved << QStringLiteral("phone=") + t; },
         .validator = minimum(10, QStringLiteral("Minimum 10-digit"))});
    auto *hiddenPart = new QWidget;
    auto *hiddenColumn = new QVBoxLayout(hiddenPart);
    auto *gst = new CustomTextField(
        {.label = QStringLiteral("GST"),
         .onSaved = [&](const QString &t) { saved << QStringLiteral("gst=") + t; },
         .validator = minimum(1, QStringLiteral("Required"))});
    hiddenColumn->addWidget(gst);
    // The drop-down gets no validator, so it is held to its built-in rule and message.
    auto *mode = new CustomDropDownField({QStringLiteral("Cash"), QStringLiteral("UPI")}, {});
    column->addWidget(name);
    column->addWidget(phone);
    column->addWidget(hiddenPart);
    column->addWidget(mode);
    hiddenPart->hide();

    // Every shown field reports its own message at once.
    QVERIFY(!form::validate(&form));
    QCOMPARE(name->errorText(), QStringLiteral("Minimum 3 character"));
    QCOMPARE(phone->errorText(), QStringLiteral("Minimum 10-digit"));
    QCOMPARE(mode->errorText(), CustomDropDownField::defaultMessage());
    QVERIFY(!gst->hasError());

    name->setValue(QStringLiteral("Ravi Traders"));
    phone->setValue(QStringLiteral("9876543210"));
    // No user choice has been made yet, so the given value counts as the drop-down's selection and
    // it validates.
    mode->setValue(QStringLiteral("UPI"));
    QVERIFY(form::validate(&form));
    // form::save runs onSaved only for the visible fields that have one. gst has a callback, but
    // it stays out of the list because its part is hidden.
    form::save(&form);
    // Sorted because the order in which save visits fields is not part of what is checked.
    saved.sort();
    QCOMPARE(saved, QStringList({QStringLiteral("name=Ravi Traders"), QStringLiteral("phone=9876543210")}));

    // Showing the part again brings gst back into validation, and its empty text fails minimum(1).
    hiddenPart->show();
    QVERIFY(!form::validate(&form));
    QCOMPARE(gst->errorText(), QStringLiteral("Required"));
}

void TestWidgets::textFieldValueAndChanges()
{
    QStringList changes;
    int taps = 0;
    // When both are given, value wins and initialValue is ignored; initialValue applies only when
    // value is absent.
    CustomTextField field({.value = QStringLiteral("shown"),
                           .initialValue = QStringLiteral("ignored"),
                           .onChanged = [&](const QString &t) { changes << t; },
                           .onTap = [&] { ++taps; }});
    field.show();
    QCOMPARE(field.text(), QStringLiteral("shown"));

    CustomTextField initial({.initialValue = QStringLiteral("start")});
    QCOMPARE(initial.text(), QStringLiteral("start"));

    // Only the user's own edits are changes.
    field.setValue(QStringLiteral("again"));
    QVERIFY(changes.isEmpty());
    // Selecting all first makes the first keystroke replace "again", so the changes read "a" and
    // then "ab", one per keystroke.
    field.lineEdit()->selectAll();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("ab"));
    QCOMPARE(changes, QStringList({QStringLiteral("a"), QStringLiteral("ab")}));

    QTest::mouseClick(field.lineEdit(), Qt::LeftButton);
    QCOMPARE(taps, 1);

    // obscureText gives password echo, readonly and disabled carry through to the line edit, and
    // setInputDisabled(false) re-enables it later.
    CustomTextField secret({.obscureText = true, .readonly = true, .disabled = true});
    QCOMPARE(secret.lineEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(secret.lineEdit()->isReadOnly());
    QVERIFY(!secret.lineEdit()->isEnabled());
    secret.setInputDisabled(false);
    QVERIFY(secret.lineEdit()->isEnabled());
}

void TestWidgets::lengthLimitShapesTypingOnly()
{
    // lengthLimit(10) stops typing at ten characters, so the 14 digits typed keep only the first
    // 10.
    CustomTextField phone({.inputType = InputType::phone, .inputFormatters = {formatters::lengthLimit(10)}});
    phone.show();
    QTest::keyClicks(phone.lineEdit(), QStringLiteral("98765432101234"));
    QCOMPARE(phone.text(), QStringLiteral("9876543210"));

    // A stored value longer than the limit is shown whole, never cut on the way in.
    phone.setValue(QStringLiteral("+91 98765 43210"));
    QCOMPARE(phone.text(), QStringLiteral("+91 98765 43210"));

    // Each keystroke passes both formatters. "12a3-4567" drops "a" and "-", then stops at six
    // digits: 1, 2, 3, 4, 5, 6 are taken and 7 is refused, giving "123456".
    CustomTextField pin({.inputFormatters = {formatters::digitsOnly(), formatters::lengthLimit(6)}});
    pin.show();
    QTest::keyClicks(pin.lineEdit(), QStringLiteral("12a3-4567"));
    QCOMPARE(pin.text(), QStringLiteral("123456"));
}

void TestWidgets::textField2FollowsItsController()
{
    TextController controller(QStringLiteral("12"));
    QStringList changes;
    // Held in a unique_ptr so the field can be destroyed mid-test while the controller lives on.
    auto field = std::make_unique<CustomTextField2>(&controller, [&](const QString &t) { changes << t; });
    field->show();
    QCOMPARE(field->text(), QStringLiteral("12"));

    // Typing writes through to the controller and calls onChanged with the whole new text, "125",
    // not just the typed "5".
    QTest::keyClicks(field->lineEdit(), QStringLiteral("5"));
    QCOMPARE(controller.text(), QStringLiteral("125"));
    QCOMPARE(changes, QStringList({QStringLiteral("125")}));

    // A change made through the controller updates the field but calls no onChanged, so the count
    // stays at 1.
    controller.setText(QStringLiteral("7"));
    QCOMPARE(field->text(), QStringLiteral("7"));
    QCOMPARE(changes.size(), 1);

    // The text belongs to the screen: it outlives the field.
    field.reset();
    QCOMPARE(controller.text(), QStringLiteral("7"));

    // And a field whose controller went first keeps working on its own.
    auto *gone = new TextController(QStringLiteral("x"));
    CustomTextField2 orphan(gone, {});
    orphan.show();
    delete gone;
    QTest::keyClicks(orphan.lineEdit(), QStringLiteral("y"));
    QCOMPARE(orphan.text(), QStringLiteral("xy"));
    QCOMPARE(orphan.controller()->text(), QStringLiteral("xy"));
}

void TestWidgets::textField2SubmitsAndMovesOn()
{
    QWidget form;
    auto *column = new QVBoxLayout(&form);
    TextController table;
    QStringList submitted;
    // The field reads its text from the table controller, so validating runs minimum(1) on
    // whatever the controller holds.
    auto *first = new CustomTextField2(&table, {},
                                       {.hintText = QStringLiteral("Enter Table No (optional)"),
                                        .onsubmitted = [&](const QString &t) { submitted << t; },
                                        .validator = minimum(1, QStringLiteral("Required"))});
    auto *second = new CustomTextField({.label = QStringLiteral("Next")});
    column->addWidget(first);
    column->addWidget(second);
    form.show();
    // Focus moves only within an active window, so the window must be active before the focus
    // check below can pass.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    first->lineEdit()->setFocus();
    QTest::keyClicks(first->lineEdit(), QStringLiteral("4"));
    // Return submits the current text "4" through onsubmitted and moves focus on. QTRY_VERIFY
    // polls because the focus move may land after the key event returns.
    QTest::keyClick(first->lineEdit(), Qt::Key_Return);
    QCOMPARE(submitted, QStringList({QStringLiteral("4")}));
    QTRY_VERIFY(second->lineEdit()->hasFocus());

    // Clearing the controller alone is enough to make the next validate() fail with "Required".
    table.clear();
    QVERIFY(!first->validate());
    QCOMPARE(first->errorText(), QStringLiteral("Required"));
}

// Expected rule: with no first or last date, the range is today-365 to today. A backwards range is
// raised so that last equals first. The calendar opens on the value clamped into the range, or on
// today clamped when there is no value. For example, a value of today+30 against a default last of
// today opens on today.
void TestWidgets::datePickerRange_data()
{
    const QDate today = QDate::currentDate();
    QTest::addColumn<std::optional<QDate>>("value");
    QTest::addColumn<std::optional<QDate>>("first");
    QTest::addColumn<std::optional<QDate>>("last");
    QTest::addColumn<QDate>("expectFirst");
    QTest::addColumn<QDate>("expectLast");
    QTest::addColumn<QDate>("expectOpening");
    const std::optional<QDate> none;
    QTest::newRow("defaults") << none << none << none << today.addDays(-365) << today << today;
    QTest::newRow("value inside") << std::optional(today.addDays(-10)) << none << none << today.addDays(-365)
                                  << today << today.addDays(-10);
    // An expired product's date lies before a range that starts today.
    QTest::newRow("value before range")
        << std::optional(QDate(2020, 1, 1)) << std::optional(today) << std::optional(today.addDays(1095))
        << today << today.addDays(1095) << today;
    QTest::newRow("value after range")
        << std::optional(today.addDays(30)) << none << none << today.addDays(-365) << today << today;
    // With no value, today falls before the range today+5 to today+9, so the calendar opens on its
    // first day, today+5.
    QTest::newRow("no value, range ahead")
        << none << std::optional(today.addDays(5)) << std::optional(today.addDays(9)) << today.addDays(5)
        << today.addDays(9) << today.addDays(5);
    QTest::newRow("backwards range") << none << std::optional(today) << std::optional(today.addDays(-3))
                                     << today << today << today;
}

void TestWidgets::datePickerRange()
{
    QFETCH(std::optional<QDate>, value);
    QFETCH(std::optional<QDate>, first);
    QFETCH(std::optional<QDate>, last);
    QFETCH(QDate, expectFirst);
    QFETCH(QDate, expectLast);
    QFETCH(QDate, expectOpening);

    // The three leading empty arguments give no pick, save or validate callbacks; only the range
    // options vary per row.
    CustomDatePicker picker({}, {}, {}, {.value = value, .firstDate = first, .lastDate = last});
    picker.show();
    QCOMPARE(picker.textField()->text(), value ? CustomDatePicker::dateText(*value) : QString());
    // A click on the picker opens the calendar, and QTRY_VERIFY polls until it reports open.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.rect().center());
    QTRY_VERIFY(picker.isPickerOpen());
    QCalendarWidget *cal = picker.calendar();
    QCOMPARE(cal->minimumDate(), expectFirst);
    QCOMPARE(cal->maximumDate(), expectLast);
    QCOMPARE(cal->selectedDate(), expectOpening);
    QCOMPARE(picker.openingDate(), expectOpening);
    // Closed at the end of each row so that no calendar is left open when the next row runs.
    cal->close();
}

void TestWidgets::datePickerPicksAndCancels()
{
    QList<QDate> picked;
    const QDate today = QDate::currentDate();
    CustomDatePicker picker(
        [&](QDate d) { picked << d; }, {}, {},
        {.label = QStringLiteral("Start date"), .hintText = QStringLiteral("dd/mm/yyyy")});
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    // Escape cancels: nothing changes.
    QTest::keyClick(picker.textField()->lineEdit(), Qt::Key_Space);
    QTRY_VERIFY(picker.isPickerOpen());
    QTest::keyClick(picker.calendar(), Qt::Key_Escape);
    QTRY_VERIFY(!picker.isPickerOpen());
    QVERIFY(picked.isEmpty());
    QVERIFY(!picker.value());

    // One day back, then Enter picks it.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.rect().center());
    QTRY_VERIFY(picker.isPickerOpen());
    // The calendar's day grid is its QTableView, which takes keyboard navigation, so it is focused
    // before the arrow key is sent.
    auto *view = picker.calendar()->findChild<QTableView *>();
    QVERIFY(view);
    view->setFocus();
    // With no value, the calendar opens on today, so Left moves to yesterday and Return picks it,
    // closes the calendar and updates value and text.
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!picker.isPickerOpen());
    QCOMPARE(picked, QList<QDate>({today.addDays(-1)}));
    QCOMPARE(picker.value(), std::optional(today.addDays(-1)));
    QCOMPARE(picker.textField()->text(), CustomDatePicker::dateText(today.addDays(-1)));
    // The picker writes day/month/year without zero padding, unlike the dotted form used by
    // currentdateText.
    QCOMPARE(CustomDatePicker::dateText(QDate(2024, 3, 5)), QStringLiteral("5/3/2024"));
}

void TestWidgets::datePickerValidatesAndSavesItsValue()
{
    QList<std::optional<QDate>> seen;
    // Starts from a non-null date so the test can tell that save really wrote nullopt.
    std::optional<QDate> saved = QDate(1999, 1, 1);
    QWidget form;
    auto *picker = new CustomDatePicker(
        {}, [&](std::optional<QDate> d) { saved = d; },
        [&](const std::optional<QDate> &d) -> std::optional<QString> {
            seen << d;
            if (!d)
                return QStringLiteral("Select a date");
            return std::nullopt;
        },
        {.hintText = QStringLiteral("Select expiry date")}, &form);
    (new QVBoxLayout(&form))->addWidget(picker);

    // The validator receives the optional date and refuses nullopt. Its message shows on the
    // picker's text field, even though the form was never shown.
    QVERIFY(!form::validate(&form));
    QCOMPARE(picker->textField()->errorText(), QStringLiteral("Select a date"));
    // form::save runs even after a failed validation, and it passes the empty value on as nullopt.
    form::save(&form);
    QCOMPARE(saved, std::nullopt);

    picker->setValue(QDate(2025, 6, 30));
    QCOMPARE(picker->textField()->text(), QStringLiteral("30/6/2025"));
    QVERIFY(picker->validate());
    picker->save();
    QCOMPARE(saved, std::optional(QDate(2025, 6, 30)));
    // The last value seen by the validator is the date set in code, so validation reads the
    // current value.
    QCOMPARE(seen.last(), std::optional(QDate(2025, 6, 30)));
}

void TestWidgets::dropDownDefaultValidation()
{
    // No item is chosen and no validator is given, so validation fails with a fixed built-in
    // message. That message speaks of a Business Type whatever the hint says.
    CustomDropDownField none({QStringLiteral("Cash"), QStringLiteral("Bank Transfer")}, {},
                             {.hintText = QStringLiteral("Mode of Payment")});
    QVERIFY(!none.validate());
    QCOMPARE(none.errorText(), QStringLiteral("Please select a Business Type"));

    // An empty-string item given as the value still counts as no choice.
    CustomDropDownField empty({QString(), QStringLiteral("Cash")}, {}, {.value = QString()});
    QVERIFY(!empty.validate());

    // A given value that is not among the items shows as no choice.
    CustomDropDownField stranger({QStringLiteral("Cash")}, {}, {.value = QStringLiteral("Cheque")});
    QVERIFY(!stranger.validate());

    QStringList seen;
    // A validator of the field's own replaces the built-in rule. It receives an empty string for
    // no choice and runs exactly once per validate().
    CustomDropDownField own({QStringLiteral("Cash")}, {},
                            {.validator = [&](const QString &c) -> std::optional<QString> {
                                seen << c;
                                if (c.isEmpty())
                                    return QStringLiteral("Please select a mode of payment");
                                return std::nullopt;
                            }});
    QVERIFY(!own.validate());
    QCOMPARE(own.errorText(), QStringLiteral("Please select a mode of payment"));
    QCOMPARE(seen, QStringList({QString()}));
}

void TestWidgets::dropDownChoice()
{
    QStringList changes;
    CustomDropDownField field({QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Credit")},
                              [&](const QString &c) { changes << c; },
                              {.hintText = QStringLiteral("Payment Mode"), .value = QStringLiteral("Cash")});
    field.show();
    // The field takes a fixed width of 400. A value given at construction shows in the combo box
    // and passes validation, but selected() stays empty because it records only user choices.
    QCOMPARE(field.width(), 400);
    QCOMPARE(field.comboBox()->currentText(), QStringLiteral("Cash"));
    QVERIFY(field.validate());
    QVERIFY(!field.selected());

    field.comboBox()->setFocus();
    // Down moves from Cash to UPI, which calls onChanged once and records UPI as selected.
    QTest::keyClick(field.comboBox(), Qt::Key_Down);
    QCOMPARE(changes, QStringList({QStringLiteral("UPI")}));
    QCOMPARE(field.selected(), std::optional(QStringLiteral("UPI")));

    // The user's choice wins over a value given later.
    field.setValue(QStringLiteral("Credit"));
    QCOMPARE(field.currentChoice(), std::optional(QStringLiteral("UPI")));
    QCOMPARE(field.comboBox()->currentText(), QStringLiteral("UPI"));
}

void TestWidgets::partySuggestionTile()
{
    Party named;
    named.name = QStringLiteral("Ravi Traders");
    std::unique_ptr<QWidget> tile(buildPartySuggestionTile(named));
    auto *name = tile->findChild<QLabel *>(QStringLiteral("partySuggestionName"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Ravi Traders"));
    QCOMPARE(tile->accessibleName(), QStringLiteral("Ravi Traders"));
    auto *icon = tile->findChild<QLabel *>(QStringLiteral("partySuggestionIcon"));
    QVERIFY(icon && !icon->pixmap().isNull());

    std::unique_ptr<QWidget> nameless(buildPartySuggestionTile(Party{}));
    // A default Party still gets a name label, holding empty text. The result of findChild is
    // dereferenced directly, so a missing label would crash this test.
    QCOMPARE(nameless->findChild<QLabel *>(QStringLiteral("partySuggestionName"))->text(), QString());
}

void TestWidgets::accessibleNames()
{
    CustomTextField labelled(
        {.label = QStringLiteral("Email ID"), .hintText = QStringLiteral("name@example.com")});
    CustomTextField hinted({.hintText = QStringLiteral("Search"), .prefixIcon = icons::search()});
    TextController c;
    CustomTextField2 second(&c, {}, {.hintText = QStringLiteral("Search")});
    CustomDropDownField drop({QStringLiteral("Cash")}, {}, {.hintText = QStringLiteral("Payment Mode")});
    CustomDatePicker date({}, {}, {},
                          {.label = QStringLiteral("End date"), .hintText = QStringLiteral("dd/mm/yyyy")});
    CustomButton button(QStringLiteral("Login"), {});

    // A label, when present, wins over the hint as the accessible name. Without a label the hint
    // is used, and a button uses its caption.
    QCOMPARE(accessibleName(labelled.lineEdit()), QStringLiteral("Email ID"));
    QCOMPARE(accessibleName(hinted.lineEdit()), QStringLiteral("Search"));
    QCOMPARE(accessibleName(second.lineEdit()), QStringLiteral("Search"));
    QCOMPARE(accessibleName(drop.comboBox()), QStringLiteral("Payment Mode"));
    QCOMPARE(accessibleName(date.textField()->lineEdit()), QStringLiteral("End date"));
    QCOMPARE(accessibleName(&button), QStringLiteral("Login"));

    // Clearing the label makes the accessible name fall back to the hint text.
    labelled.setLabel(QString());
    QCOMPARE(accessibleName(labelled.lineEdit()), QStringLiteral("name@example.com"));
}

void TestWidgets::formScreenshot()
{
    // A small party form built from the components, as a screen would build it.
    QWidget form;
    // Autofill with a white window colour gives the grab a white background.
    form.setAutoFillBackground(true);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, Qt::white);
    form.setPalette(pal);
    auto *column = new QVBoxLayout(&form);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *search = new CustomTextField({.hintText = QStringLiteral("Search"), .prefixIcon = icons::search()});
    auto *name = new CustomTextField({.label = QStringLiteral("Name"),
                                      .value = QStringLiteral("Ra"),
                                      .validator = minimum(3, QStringLiteral("Minimum 3 character"))});
    auto *phone = new CustomTextField({.label = QStringLiteral("Phone Number"),
                                       .value = QStringLiteral("9876543210"),
                                       .inputType = InputType::phone});
    TextController table(QStringLiteral("4"));
    auto *tableNo = new CustomTextField2(
        &table, {},
        {.hintText = QStringLiteral("Enter Table No (optional)"), .label = QStringLiteral("Table")});
    auto *mode = new CustomDropDownField({QStringLiteral("Cash"), QStringLiteral("UPI")}, {},
                                         {.hintText = QStringLiteral("Mode of Payment")});
    auto *date = new CustomDatePicker({}, {}, {},
                                      {.label = QStringLiteral("Expiry Date"),
                                       .hintText = QStringLiteral("Select expiry date"),
                                       .value = QDate(2025, 6, 30)});
    Party party;
    party.name = QStringLiteral("Ravi Traders");
    // The tile and label come back as raw widgets; adding them to the column parents them to the
    // form, which then deletes them.
    QWidget *tile = buildPartySuggestionTile(party);
    QLabel *when = currentdate(QDateTime(QDate(2024, 3, 5), QTime(21, 5)));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new CustomButton(QStringLiteral("Save"), {}, {.margin = 0}));
    buttons->addWidget(new CustomButton(QStringLiteral("Saving"), {}, {.isLoading = true, .margin = 0}));
    buttons->addWidget(new CustomButton(QStringLiteral("Create Product"), {},
                                        {.margin = 0, .buttonType = ButtonType::outlined}));
    buttons->addWidget(new CustomContinueButton(QStringLiteral("x"), {}));
    // The braced list names std::initializer_list<QWidget *> because the pointers have different
    // widget types, and a plain braced list could not deduce one element type.
    for (QWidget *w : std::initializer_list<QWidget *>{search, name, phone, tableNo, mode, date, tile, when})
        column->addWidget(w);
    column->addLayout(buttons);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Validated before the grab so the shot shows field errors: "Ra" is under 3 characters and no
    // payment mode is chosen.
    QVERIFY(!form::validate(&form));
    QCOMPARE(mode->errorText(), CustomDropDownField::defaultMessage());

    const QImage shot = form.grab().toImage();
    QVERIFY(!shot.isNull());
    // Images are written only when this environment variable names a folder. Otherwise the test
    // just checks that the grabs are not null.
    const QString dir = qEnvironmentVariable("VANTREL_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(dir + QStringLiteral("/widgets_form.png")));

    // Opens the calendar in code rather than by a click, then polls until it reports open before
    // grabbing it.
    date->openPicker();
    QTRY_VERIFY(date->isPickerOpen());
    const QImage calendar = date->calendar()->grab().toImage();
    // The day in the accent blue is the one the calendar opens on.
    QVERIFY(!calendar.isNull());
    if (!dir.isEmpty())
        QVERIFY(calendar.save(dir + QStringLiteral("/widgets_calendar.png")));
    date->calendar()->close();
}

// QTEST_MAIN creates the application and runs every private slot of TestWidgets in order.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
