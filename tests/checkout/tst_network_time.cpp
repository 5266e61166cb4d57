#include "services/network_time.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

using platform::SntpTime;

// A one-shot SNTP server on loopback answering with a fixed time.
class LoopbackResponder : public QObject {
public:
    explicit LoopbackResponder(const QDateTime &answer, bool echoStamp = true)
        : m_answer(answer), m_echo(echoStamp)
    {
        QVERIFY(m_socket.bind(QHostAddress::LocalHost, 0));
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray req(int(m_socket.pendingDatagramSize()), '\0');
                m_socket.readDatagram(req.data(), req.size(), &from, &port);
                requests.append(req);
                QByteArray reply(48, '\0');
                reply[0] = char(0x24); // version 4, server mode
                reply[1] = char(2);
                if (m_echo)
                    reply.replace(24, 8, req.mid(40, 8));
                const quint64 secs = quint64(m_answer.toSecsSinceEpoch() + 2208988800LL);
                qToBigEndian(quint32(secs), reply.data() + 40);
                qToBigEndian(quint32(0x80000000u), reply.data() + 44); // half a second
                m_socket.writeDatagram(reply, from, port);
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }
    QList<QByteArray> requests;

private:
    QUdpSocket m_socket;
    QDateTime m_answer;
    bool m_echo;
};

class TstNetworkTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void answersWithTheServersTime()
    {
        const QDateTime answer = QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09Z"), Qt::ISODate);
        LoopbackResponder responder(answer);
        SntpTime sntp;
        sntp.setServer(QStringLiteral("127.0.0.1"), responder.port());
        sntp.setTimeoutMs(5000);
        QSignalSpy ready(&sntp, &SntpTime::ready);
        sntp.query();
        sntp.query(); // joins the query in flight
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 5000);
        QCOMPARE(responder.requests.size(), 1);
        QCOMPARE(responder.requests.first().size(), 48);
        QCOMPARE(uchar(responder.requests.first().at(0)), uchar(0x23));
        QVERIFY(ready.first().at(1).toBool());
        const qint64 got = ready.first().at(0).toDateTime().toMSecsSinceEpoch();
        const qint64 want = answer.toMSecsSinceEpoch() + 500;
        QVERIFY2(got >= want && got < want + 2500, qPrintable(QString::number(got - want)));
        QVERIFY(!sntp.busy());
    }

    void fallsBackToTheLocalClock_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("no answer") << false;
        QTest::newRow("reply not echoing our stamp") << true;
    }
    void fallsBackToTheLocalClock()
    {
        QFETCH(bool, answering);
        const QDateTime wrong = QDateTime::fromString(QStringLiteral("2001-01-01T00:00:00Z"), Qt::ISODate);
        LoopbackResponder responder(wrong, false);
        QUdpSocket silent; // bound, so nothing reports the port unreachable, but never answers
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        SntpTime sntp;
        sntp.setServer(QStringLiteral("127.0.0.1"), answering ? responder.port() : silent.localPort());
        sntp.setTimeoutMs(300);
        QSignalSpy ready(&sntp, &SntpTime::ready);
        const QDateTime before = QDateTime::currentDateTime();
        sntp.query();
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 5000);
        QVERIFY(!ready.first().at(1).toBool());
        QVERIFY(ready.first().at(0).toDateTime() >= before);
        // A later query runs afresh.
        sntp.query();
        QVERIFY(sntp.busy());
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, 5000);
    }
};

QTEST_GUILESS_MAIN(TstNetworkTime)
#include "tst_network_time.moc"
