#pragma once
// Kitchen order tickets, keyed by the KOT id of their pending bill.
#include "models/kot.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class KOTService {
public:
    // POST "/kot/new" with the KOT id and every line.
    [[nodiscard]] static QCoro::Task<ApiReply> createKot(Kot kot);
    // PUT "/kot/<kot id>" with the lines to add to the stored ticket.
    [[nodiscard]] static QCoro::Task<ApiReply> updateKot(Kot kot);
    // GET "/kot/<kot id>"; the reply data, holding the ticket under "kot".
    [[nodiscard]] static QCoro::Task<Json> getKot(QString kotId);

    static Json lines(const Kot &kot);
};
