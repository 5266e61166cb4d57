#pragma once
// States of the report holder.
#include "models/reports_view.h"
#include "services/outcome.h"

#include <variant>

struct ReportInitial {};
// A report is being fetched.
struct ReportLoading {};
// The report could not be fetched or read; the chooser shows its choices again.
struct ReportFailed {
    Failure failure;
};

using ReportState = std::variant<ReportInitial, ReportLoading, ReportsView, ReportFailed>;
