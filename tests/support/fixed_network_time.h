#pragma once
// FixedNetworkTime: a network-time source that answers every query with `answer`, one turn of the event
// loop later, as a network would; install it with platform::NetworkTime::setInstance.
#include "services/network_time.h"

#include <QDateTime>
#include <QTimer>

class FixedNetworkTime : public platform::NetworkTime {
public:
    QDateTime answer;
    int queries = 0;

    void query() override
    {
        ++queries;
        QTimer::singleShot(0, this, [this] { Q_EMIT ready(answer, true); });
    }
    bool busy() const override { return false; }
};
