#pragma once
// The ways a list's load can fail, for the list screens' tests: a refusal with the backend's message, a
// connection dropped without an answer, and a reply that does not read. Each row scripts its fault on the
// proxy; once it is lifted, a real click on the area's "Retry" must bring the list.
//
//   void aFailedLoadOffersRetry_data() { addFaultRows(); }
//   void aFailedLoadOffersRetry() {
//       QFETCH(int, fault);
//       server.proxy().on("GET", "/api/v1/expense/all", faultReply(Fault(fault)));
//       ... open the screen ...
//       QVERIFY(waitForFailure(area, faultText(Fault(fault))));
//       server.proxy().reset();
//       QVERIFY(clickRetry(area));
//       QTRY_VERIFY(area->showsList());
#include "scripted_responder.h"

#include "widgets/list_area.h"

#include <QAccessible>
#include <QPushButton>
#include <QtTest>

enum class Fault { refused, dropped, unreadable };

inline void addFaultRows()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("refused with a message") << int(Fault::refused);
    QTest::newRow("dropped connection") << int(Fault::dropped);
    QTest::newRow("unreadable reply") << int(Fault::unreadable);
}

inline ScriptedReply faultReply(Fault fault)
{
    switch (fault) {
    case Fault::refused: return ScriptedReply::json(500, R"({"message":"Database busy"})");
    case Fault::dropped: return ScriptedReply::dropped();
    case Fault::unreadable: break;
    }
    // An object where a list is read, and a list where an object is: no list screen reads it.
    return ScriptedReply::json(200, R"([7])");
}

// What the failure shows (below the screen's own headline, when it has one).
inline QString faultText(Fault fault)
{
    switch (fault) {
    case Fault::refused: return QStringLiteral("Database busy");
    case Fault::dropped: return QStringLiteral("Connection closed");
    case Fault::unreadable: break;
    }
    return QStringLiteral("The server's reply could not be read");
}

// The area shows its failure, with `text` as its message or its detail, and a visible "Retry".
inline bool waitForFailure(ListArea *area, const QString &text)
{
    if (!area || !QTest::qWaitFor([area] { return area->showsFailure(); }, 10000))
        return false;
    const QStringList lines = area->failureText().split(u'\n');
    if (!lines.contains(text)) {
        qWarning().noquote() << "the failure shows" << area->failureText() << "not" << text;
        return false;
    }
    // A screen reader finds it by what the user sees.
    QAccessibleInterface *retry = QAccessible::queryAccessibleInterface(area->retryButton());
    return area->retryButton()->isVisible() && retry
           && retry->text(QAccessible::Name) == QLatin1String("Retry")
           && retry->role() == QAccessible::Button;
}

// A real mouse click on "Retry"; true when the area left its failure for progress or the list.
inline bool clickRetry(ListArea *area)
{
    QTest::mouseClick(area->retryButton(), Qt::LeftButton);
    return QTest::qWaitFor([area] { return !area->showsFailure(); }, 10000);
}
