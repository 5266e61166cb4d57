#pragma once
// Every test sees this first (the test CMake force-includes it). Qt's QTRY_* macros look at their condition
// again only every 50 ms, while a reply from the in-process server lands in a millisecond or two, so the suite
// spent much of its time between looks. Here they look every 2 ms, with the same time-outs and failure reports.
#include <QtTest/qtestcase.h>

// clang-format off
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_step = 2; \
    const int qt_test_timeoutValue = timeout; \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) } \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
// clang-format on
