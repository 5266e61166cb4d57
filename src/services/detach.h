#pragma once
#include <qcoro/qcorotask.h>

// Starts a task without awaiting it; whatever it throws is caught and logged, never lost silently.
void detach(QCoro::Task<> task, const char *what);
