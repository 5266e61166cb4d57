#pragma once
// The time of day from the network (SNTP), with the local clock as the fallback, so that numbers built from the
// time do not depend on a wrong desktop clock.
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QUdpSocket;

namespace platform {

class NetworkTime : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NetworkTime() override = default;

    // Starts a query; `ready` follows exactly once per query. A query asked while one is in flight joins it.
    virtual void query() = 0;
    virtual bool busy() const = 0;

    // The source in use: SNTP unless a test replaced it.
    static NetworkTime &instance();
    // Replaces the source (a test's fake); null restores SNTP. Not owned.
    static void setInstance(NetworkTime *source);

Q_SIGNALS:
    // `fromNetwork` is false when no server answered in time and `time` is the local clock.
    void ready(const QDateTime &time, bool fromNetwork);
};

class SntpTime : public NetworkTime {
    Q_OBJECT
public:
    // QSettings key holding the server name.
    static constexpr const char *ServerKey = "networkTime/server";
    static constexpr const char *DefaultServer = "pool.ntp.org";

    explicit SntpTime(QObject *parent = nullptr);

    // Overrides the setting (tests point it at loopback).
    void setServer(const QString &host, quint16 port = 123);
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    void query() override;
    bool busy() const override { return m_busy; }

private:
    void sendTo(const QHostAddress &address);
    void readReply();
    void finish(const QDateTime &time, bool fromNetwork);

    QString m_host;
    quint16 m_port = 123;
    int m_timeoutMs = 1500;
    bool m_busy = false;
    int m_lookupId = -1;
    QUdpSocket *m_socket = nullptr;
    QTimer m_timer;
    QElapsedTimer m_sent;
    QHostAddress m_peer;
    QByteArray m_stamp; // our transmit stamp, echoed back as the reply's originate stamp
};

} // namespace platform
