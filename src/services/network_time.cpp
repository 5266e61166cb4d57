#include "services/network_time.h"

#include <QHostInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QUdpSocket>
#include <QtEndian>

namespace platform {

namespace {
NetworkTime *g_source = nullptr;
// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr qint64 NtpToUnix = 2208988800LL;
constexpr int PacketSize = 48;
} // namespace

NetworkTime &NetworkTime::instance()
{
    if (g_source)
        return *g_source;
    static SntpTime sntp;
    return sntp;
}

void NetworkTime::setInstance(NetworkTime *source) { g_source = source; }

SntpTime::SntpTime(QObject *parent) : NetworkTime(parent)
{
    m_host = QSettings().value(QLatin1String(ServerKey), QLatin1String(DefaultServer)).toString().trimmed();
    if (m_host.isEmpty())
        m_host = QLatin1String(DefaultServer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(QDateTime::currentDateTime(), false); });
}

void SntpTime::setServer(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

void SntpTime::query()
{
    if (m_busy)
        return;
    m_busy = true;
    m_timer.start(m_timeoutMs); // bounds the name look-up too
    QHostAddress literal;
    if (literal.setAddress(m_host)) {
        sendTo(literal);
        return;
    }
    m_lookupId = QHostInfo::lookupHost(m_host, this, [this](const QHostInfo &info) {
        m_lookupId = -1;
        if (!m_busy)
            return;
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol
                || a.protocol() == QAbstractSocket::IPv6Protocol) {
                sendTo(a);
                return;
            }
        }
        finish(QDateTime::currentDateTime(), false);
    });
}

void SntpTime::sendTo(const QHostAddress &address)
{
    delete m_socket;
    m_socket = new QUdpSocket(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &SntpTime::readReply);
    m_peer = address;
    QByteArray packet(PacketSize, '\0');
    packet[0] = char(0x23); // version 4, client mode
    // A random transmit stamp: the server echoes it, which tells its reply from a stray datagram.
    m_stamp.resize(8);
    const quint64 r = QRandomGenerator::global()->generate64();
    qToBigEndian(r, m_stamp.data());
    packet.replace(40, 8, m_stamp);
    m_sent.start();
    if (m_socket->writeDatagram(packet, address, m_port) != PacketSize)
        finish(QDateTime::currentDateTime(), false);
}

void SntpTime::readReply()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        QHostAddress from;
        QByteArray d(int(m_socket->pendingDatagramSize()), '\0');
        const qint64 n = m_socket->readDatagram(d.data(), d.size(), &from);
        if (!m_busy || n < PacketSize || !from.isEqual(m_peer, QHostAddress::TolerantConversion))
            continue;
        const int mode = uchar(d[0]) & 0x7;
        const int stratum = uchar(d[1]);
        if ((mode != 4 && mode != 5) || stratum == 0 || d.mid(24, 8) != m_stamp)
            continue;
        const quint32 secs = qFromBigEndian<quint32>(d.constData() + 40);
        const quint32 frac = qFromBigEndian<quint32>(d.constData() + 44);
        if (secs == 0)
            continue;
        // Era 0 ends in 2036; stamps below 1970 in era terms belong to era 1.
        qint64 unixSecs = qint64(secs) - NtpToUnix;
        if (unixSecs < 0)
            unixSecs += (qint64(1) << 32);
        const qint64 ms = unixSecs * 1000 + qint64((quint64(frac) * 1000) >> 32) + m_sent.elapsed() / 2;
        finish(QDateTime::fromMSecsSinceEpoch(ms), true);
        return;
    }
}

void SntpTime::finish(const QDateTime &time, bool fromNetwork)
{
    if (!m_busy)
        return;
    m_busy = false;
    m_timer.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_socket) {
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    Q_EMIT ready(time, fromNetwork);
}

} // namespace platform
