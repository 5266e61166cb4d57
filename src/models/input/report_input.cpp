#include "models/input/report_input.h"

#include "models/wire.h"

QString valueName(ReportType type)
{
    switch (type) {
    case ReportType::sale: return QStringLiteral("sale");
    case ReportType::purchase: return QStringLiteral("purchase");
    case ReportType::expense: return QStringLiteral("expense");
    case ReportType::stock: return QStringLiteral("stock");
    case ReportType::estimate: return QStringLiteral("estimate");
    case ReportType::saleReturn: return QStringLiteral("saleReturn");
    }
    return QString();
}

QString toString(ReportType type) { return QStringLiteral("ReportType.") + valueName(type); }

Query ReportInput::toMap() const
{
    Query query;
    if (startDate)
        query.append({QStringLiteral("start_date"), wire::isoTimeText(startDate->toUTC())});
    // a fixed 86,400 seconds, not a calendar day: on a clock change the end moves with it
    if (endDate)
        query.append(
            {QStringLiteral("end_date"), wire::isoTimeText(endDate->toLocalTime().addSecs(86400 - 1))});
    query.append({QStringLiteral("type"), type ? valueName(*type) : QString()});
    return query;
}
