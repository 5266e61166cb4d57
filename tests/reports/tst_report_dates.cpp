// The report chooser's dates typed as a user types them, against the real backend in Asia/Kolkata: what the
// field shows and what View sends for good, refused and emptied texts however the field is left; the
// calendar still opening from the field; and the typed field as a screen reader finds it.
#include "report_fixture.h"

#include "pages/reports.h"
#include "test_main.h"
#include "widgets/custom_button.h"
#include "widgets/custom_date_picker.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QAccessibleInterface *accessible(QObject *object) { return QAccessible::queryAccessibleInterface(object); }

QAccessibleInterface *childNamed(QAccessibleInterface *parent, QAccessible::Role role, const QString &name)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        if (child && child->role() == role && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

QString withZeros(QDate d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The latest day within the year before today whose day and month both have one digit.
QDate singleDigits()
{
    QDate d = QDate::currentDate();
    while (d.day() > 9 || d.month() > 9)
        d = d.addDays(-1);
    return d;
}

// The start date as the report request carries it: the local midnight (Asia/Kolkata) in UTC.
QString sentStart(QDate d)
{
    return QStringLiteral("start_date=%1T18%3A30%3A00.000Z").arg(d.addDays(-1).toString(Qt::ISODate));
}

} // namespace

class TstReportDates : public QObject {
    Q_OBJECT

    std::unique_ptr<ReportFixture> f;

    ReportsPage *chooser() const { return f->navigator->findChild<ReportsPage *>(); }

    void openChooser()
    {
        f->push(QStringLiteral("/reports_page"));
        QTRY_VERIFY(chooser());
        activateAgain();
    }

    // The offscreen platform leaves no window active once a popup has closed; a desktop gives the activation
    // back to the window below.
    void activateAgain()
    {
        QCoreApplication::processEvents();
        f->navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->navigator.get()));
    }

    // Replaces the field's text with real keys; an empty text is typed as a deletion.
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    QStringList reportRequests() const { return f->requestLines().filter(QStringLiteral("/api/v1/report?")); }

    static void tapView(CustomButton *view)
    {
        QTest::mouseClick(view, Qt::LeftButton, {}, view->buttonRect().center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kolkata"));
        ReportFixture::initOnce("tst_report_dates");
    }

    void init()
    {
        f = std::make_unique<ReportFixture>();
        f->openNavigator({"/reports_page"});
    }

    void cleanup() { f.reset(); }

    // A start date first picked in the calendar (three days ago), then typed over and the field left by
    // Enter, Tab, a click on View, or View pressed by a screen reader (the field keeps the focus).
    void typingTheStartDate_data()
    {
        const QDate today = QDate::currentDate();
        const QDate picked = today.addDays(-3);
        const QDate d = singleDigits();
        const QString range = QStringLiteral("Choose a date from %1 to %2")
                                  .arg(CustomDatePicker::dateText(today.addDays(-365)),
                                       CustomDatePicker::dateText(today));
        const QString form = QStringLiteral("Type the date as day/month/year, such as %1")
                                 .arg(CustomDatePicker::dateText(today));
        const QString none;
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leaveBy");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("onLeaving"); // the message under the field once it is left
        QTest::addColumn<QString>("onView");    // ... and after View
        QTest::addColumn<QDate>("sent");        // null: no report asked for

        QTest::newRow("leading zeros, Enter")
            << withZeros(d) << "Enter" << CustomDatePicker::dateText(d) << none << none << d;
        QTest::newRow("no leading zeros, Tab")
            << CustomDatePicker::dateText(d) << "Tab" << CustomDatePicker::dateText(d) << none << none << d;
        QTest::newRow("blanks around, View")
            << QStringLiteral(" %1 ").arg(withZeros(today.addDays(-10))) << "View"
            << CustomDatePicker::dateText(today.addDays(-10)) << none << none << today.addDays(-10);
        QTest::newRow("good, screen reader's View")
            << CustomDatePicker::dateText(today) << "reader" << CustomDatePicker::dateText(today) << none
            << none << today;
        QTest::newRow("first day offered, Enter")
            << CustomDatePicker::dateText(today.addDays(-365)) << "Enter"
            << CustomDatePicker::dateText(today.addDays(-365)) << none << none << today.addDays(-365);

        // Refused on leaving by the keyboard: the message shows, the picked date comes back and is sent.
        QTest::newRow("tomorrow, Enter") << CustomDatePicker::dateText(today.addDays(1)) << "Enter"
                                         << CustomDatePicker::dateText(picked) << range << none << picked;
        QTest::newRow("letters, Tab")
            << "abc"
            << "Tab" << CustomDatePicker::dateText(picked) << form << none << picked;
        QTest::newRow("two-digit year, Enter")
            << d.toString(QStringLiteral("d/M/yy")) << "Enter" << CustomDatePicker::dateText(picked) << form
            << none << picked;
        QTest::newRow("no such day, Enter")
            << QStringLiteral("31/2/%1").arg(today.year()) << "Enter" << CustomDatePicker::dateText(picked)
            << QStringLiteral("No such date: 31/2/%1").arg(today.year()) << none << picked;

        // Refused by the View that left the field: nothing is asked for with a date the user did not type.
        QTest::newRow("a day too early, View")
            << CustomDatePicker::dateText(today.addDays(-366)) << "View" << CustomDatePicker::dateText(picked)
            << range << range << QDate();
        QTest::newRow("another separator, View")
            << d.toString(QStringLiteral("d-M-yyyy")) << "View" << CustomDatePicker::dateText(picked) << form
            << form << QDate();
        QTest::newRow("day and month only, screen reader's View")
            << QStringLiteral("5/3") << "reader" << CustomDatePicker::dateText(picked) << form << form
            << QDate();

        // Emptied: no date is chosen, which the chooser's own check refuses.
        QTest::newRow("emptied, Enter") << QString() << "Enter" << QString() << none
                                        << QStringLiteral("Please select start date") << QDate();
        QTest::newRow("emptied, View")
            << QString() << "View" << QString() << QStringLiteral("Please select start date")
            << QStringLiteral("Please select start date") << QDate();
    }
    void typingTheStartDate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, leaveBy);
        QFETCH(QString, shown);
        QFETCH(QString, onLeaving);
        QFETCH(QString, onView);
        QFETCH(QDate, sent);
        const QDate today = QDate::currentDate();
        openChooser();
        ReportsPage *page = chooser();
        QTest::mouseClick(page->tile(ReportType::sale), Qt::LeftButton);
        CustomDatePicker *start = page->startDateField();
        for (CustomDatePicker *field : {start, page->endDateField()}) {
            QTest::mouseClick(field->calendarButton(), Qt::LeftButton);
            QTRY_VERIFY(field->isPickerOpen());
            Q_EMIT field->calendar()->clicked(field == start ? today.addDays(-3) : today);
            QTRY_VERIFY(!field->isPickerOpen());
        }
        activateAgain();
        QLineEdit *edit = start->textField()->lineEdit();
        retype(edit, typed);

        if (leaveBy == QLatin1String("Enter"))
            QTest::keyClick(edit, Qt::Key_Return);
        else if (leaveBy == QLatin1String("Tab"))
            QTest::keyClick(edit, Qt::Key_Tab);
        if (leaveBy == QLatin1String("Enter") || leaveBy == QLatin1String("Tab")) {
            QCOMPARE(edit->text(), shown);
            QCOMPARE(start->textField()->errorText(), onLeaving);
            // a good date moves on, a refused one keeps the cursor for another try
            QCOMPARE(edit->hasFocus(), !onLeaving.isEmpty() && leaveBy == QLatin1String("Enter"));
        }

        f->server->proxy().clearRequests();
        if (leaveBy == QLatin1String("reader")) {
            QAccessibleInterface *view = accessible(page->viewButton());
            QVERIFY(view && view->actionInterface());
            view->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QVERIFY(edit->hasFocus());
        } else {
            tapView(page->viewButton());
        }
        const bool blocked = !sent.isValid();
        if (blocked) {
            QTRY_COMPARE(start->textField()->errorText(), onView);
            QCOMPARE(edit->text(), shown);
            // a good date then goes with the next View, which is the only one that asked anything
            retype(edit, CustomDatePicker::dateText(today));
            QTest::keyClick(edit, Qt::Key_Return);
            tapView(page->viewButton());
            sent = today;
        }
        QTRY_COMPARE(reportRequests().size(), 1);
        QVERIFY2(reportRequests().first().contains(sentStart(sent)), qPrintable(reportRequests().first()));
        QCOMPARE(f->requestLines().filter(QStringLiteral("/api/v1/pinstatus")).size(), 1);
        if (!blocked) {
            QCOMPARE(edit->text(), shown);
            QCOMPARE(start->textField()->errorText(), onView);
        }
    }

    // After a View refused with the typed end date, the end date shown again is what a second View sends.
    void aSecondViewSendsTheDateShown()
    {
        const QDate today = QDate::currentDate();
        openChooser();
        ReportsPage *page = chooser();
        QTest::mouseClick(page->tile(ReportType::sale), Qt::LeftButton);
        QLineEdit *startEdit = page->startDateField()->textField()->lineEdit();
        QLineEdit *endEdit = page->endDateField()->textField()->lineEdit();
        retype(startEdit, withZeros(today.addDays(-7)));
        QTest::keyClick(startEdit, Qt::Key_Return);
        QTRY_VERIFY(endEdit->hasFocus());
        QTest::keyClicks(endEdit, CustomDatePicker::dateText(today.addDays(-1)));
        QTest::keyClick(endEdit, Qt::Key_Tab);
        f->server->proxy().clearRequests();

        retype(endEdit, QStringLiteral("1/1/1999"));
        tapView(page->viewButton());
        QCOMPARE(endEdit->text(), CustomDatePicker::dateText(today.addDays(-1)));
        QCOMPARE(
            page->endDateField()->textField()->errorText(),
            QStringLiteral("Choose a date from %1 to %2")
                .arg(CustomDatePicker::dateText(today.addDays(-365)), CustomDatePicker::dateText(today)));

        tapView(page->viewButton());
        QTRY_COMPARE(reportRequests().size(), 1);
        const QString asked = reportRequests().first();
        QVERIFY2(asked.contains(sentStart(today.addDays(-7))), qPrintable(asked));
        QVERIFY2(asked.contains(QStringLiteral("end_date=%1T").arg(today.addDays(-1).toString(Qt::ISODate))),
                 qPrintable(asked));
        QCOMPARE(f->requestLines().filter(QStringLiteral("/api/v1/pinstatus")).size(), 1);
        QCOMPARE(page->endDateField()->textField()->errorText(), QString());
    }

    // The calendar still opens from a typing field, on the date typed just before, and its pick wins.
    void theCalendarStillOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("its button clicked") << "click";
        QTest::newRow("F4") << "F4";
        QTest::newRow("Alt+Down") << "Alt+Down";
        QTest::newRow("its button pressed by a screen reader") << "reader";
    }
    void theCalendarStillOpens()
    {
        QFETCH(QString, how);
        const QDate today = QDate::currentDate();
        QList<QDate> changes;
        QWidget form;
        auto *picker = new CustomDatePicker([&](QDate d) { changes << d; }, {}, {},
                                            {.label = QStringLiteral("Start date"), .typing = true}, &form);
        (new QVBoxLayout(&form))->addWidget(picker);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit *edit = picker->textField()->lineEdit();
        retype(edit, CustomDatePicker::dateText(today.addDays(-20)));

        if (how == QLatin1String("click")) {
            QTest::mouseClick(picker->calendarButton(), Qt::LeftButton);
        } else if (how == QLatin1String("F4")) {
            QTest::keyClick(edit, Qt::Key_F4);
        } else if (how == QLatin1String("Alt+Down")) {
            QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        } else {
            QAccessibleInterface *button = childNamed(accessible(edit), QAccessible::Button,
                                                      QStringLiteral("Open calendar"));
            QVERIFY(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_VERIFY(picker->isPickerOpen());
        QCOMPARE(picker->calendar()->selectedDate(), today.addDays(-20));
        QCOMPARE(changes, QList<QDate>{today.addDays(-20)});

        auto *days = picker->calendar()->findChild<QTableView *>();
        QVERIFY(days);
        days->setFocus();
        QTest::keyClick(days, Qt::Key_Left);
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_VERIFY(!picker->isPickerOpen());
        QCOMPARE(edit->text(), CustomDatePicker::dateText(today.addDays(-21)));
        QCOMPARE(changes, (QList<QDate>{today.addDays(-20), today.addDays(-21)}));
        // Enter on the picked date changes nothing more.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(changes.size(), 2);
    }

    // A screen reader hears the chooser's dates as editable fields; a date field that only picks stays
    // read-only, and clicking it still opens the calendar.
    void whatAScreenReaderHears()
    {
        openChooser();
        for (CustomDatePicker *field : {chooser()->startDateField(), chooser()->endDateField()}) {
            QAccessibleInterface *edit = accessible(field->textField()->lineEdit());
            QVERIFY(edit);
            QCOMPARE(edit->role(), QAccessible::EditableText);
            QCOMPARE(edit->text(QAccessible::Name), field->textField()->label());
            QVERIFY(edit->state().editable);
            QVERIFY(!edit->state().readOnly);
            QVERIFY(childNamed(edit, QAccessible::Button, QStringLiteral("Open calendar")));
        }
        QCOMPARE(accessible(chooser()->startDateField()->textField()->lineEdit())->text(QAccessible::Name),
                 QStringLiteral("Start date"));

        CustomDatePicker picking({}, {}, {}, {.hintText = QStringLiteral("Select expiry date")});
        picking.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picking));
        QAccessibleInterface *edit = accessible(picking.textField()->lineEdit());
        QVERIFY(edit);
        QVERIFY(edit->state().readOnly);
        QVERIFY(!edit->state().editable);
        QVERIFY(!picking.calendarButton());
        QTest::mouseClick(&picking, Qt::LeftButton, {}, picking.rect().center());
        QTRY_VERIFY(picking.isPickerOpen());
        picking.calendar()->close();
    }
};

VANTREL_QTEST_MAIN(TstReportDates)
#include "tst_report_dates.moc"
