#pragma once
// Test mains for programs that talk through the client's API service: QTEST_MAIN and QTEST_GUILESS_MAIN,
// except that the requests still open when the last case ends are ended while the event loop runs; left to
// the application's destructor, their connections would be reported as leaks by the sanitizer build.
//
//   VANTREL_QTEST_GUILESS_MAIN(TestBillingServices)   // in place of QTEST_GUILESS_MAIN
#include "services/api_v1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

// A closed dialog hands its answer to the code awaiting it on the next pass of the event loop, and that code
// is what makes the screen take the same action again. A case that acts again as soon as the dialog is gone
// lets that pass run first, as any real click comes later than it.
inline void letClosedRoutesAnswer() { QCoreApplication::processEvents(); }

inline int runTestsThenEndRequests(QObject *testObject, int argc, char *argv[])
{
    const int failed = QTest::qExec(testObject, argc, argv);
    ApiV1Service::endOpenRequests();
    return failed;
}

// One main for all of them: the application, what is set up before the test object, then the cases.
#define VANTREL_MAIN_WITH(Application, setUp, TestObject)                                                    \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        Application app(argc, argv);                                                                         \
        setUp;                                                                                               \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return runTestsThenEndRequests(&tc, argc, argv);                                                     \
    }

#define VANTREL_QTEST_MAIN(TestObject)                                                                       \
    VANTREL_MAIN_WITH(QApplication, app.setAttribute(Qt::AA_Use96Dpi, true), TestObject)

#define VANTREL_QTEST_GUILESS_MAIN(TestObject) VANTREL_MAIN_WITH(QCoreApplication, (void)app, TestObject)
