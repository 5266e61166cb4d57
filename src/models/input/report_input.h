#pragma once
// What the report chooser asks for: a report kind and the first and last day of the range.
#include "models/wire.h"

#include <QDateTime>
#include <QString>

#include <optional>

enum class ReportType { sale, purchase, expense, stock, estimate, saleReturn };

// "ReportType.sale" ... "ReportType.saleReturn": the kind as the report table compares it.
QString toString(ReportType type);
// The value name alone ("sale", "saleReturn"): the backend's report type.
QString valueName(ReportType type);

struct ReportInput {
    std::optional<QDateTime> startDate; // local midnight of the first day
    std::optional<QDateTime> endDate;   // local midnight of the last day
    std::optional<ReportType> type;

    // "start_date" (the start in UTC, ISO form with "Z"), "end_date" (the last second of the end day, local
    // ISO form), "type". A date that is not set is left out.
    Query toMap() const;
};
