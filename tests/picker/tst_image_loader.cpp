// Product pictures: where they may come from, the size cap, the disk cache and the placeholder.
#include "platform/image_loader.h"
#include "services/api_v1.h"

#include "await_task.h"
#include "scripted_responder.h"
#include "test_main.h"

#include <QBuffer>
#include <QNetworkDiskCache>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray pngBytes(QColor colour, QSize size = {8, 6})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestImageLoader : public QObject {
    Q_OBJECT

    QTemporaryDir cacheDir;
    ScriptedResponder *responder = nullptr;

    QString address(const char *path) const
    {
        return responder->origin().toString() + QString::fromLatin1(path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ImageLoader::instance().setCacheDirectory(cacheDir.path());
        ImageLoader::instance().setNetworkManager(ApiV1Service::manager());
    }

    void init()
    {
        responder = new ScriptedResponder(this);
        ApiV1Service::setBackendOrigin(responder->origin());
        ImageLoader::instance().cache()->clear();
    }

    void cleanup()
    {
        delete responder;
        responder = nullptr;
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https anywhere") << "https://images.example.com/p/1.png" << true;
        QTest::newRow("plain http elsewhere") << "http://images.example.com/p/1.png" << false;
        QTest::newRow("the backend itself") << "BACKEND/images/1.png" << true;
        QTest::newRow("the backend's host on another port") << "OTHERPORT/images/1.png" << false;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://images.example.com/1.png" << false;
        QTest::newRow("user name in the address") << "https://user:pw@images.example.com/1.png" << false;
        QTest::newRow("no address") << "" << false;
        QTest::newRow("not an address") << "null" << false;
    }

    void allowedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        address.replace(QLatin1String("BACKEND"), responder->origin().toString());
        QUrl other = responder->origin();
        other.setPort(responder->port() == 1 ? 2 : responder->port() - 1);
        address.replace(QLatin1String("OTHERPORT"), other.toString());
        QCOMPARE(ImageLoader::isAllowed(QUrl(address)), allowed);
    }

    void loadsOnceThenFromTheCache()
    {
        responder->on("GET", "/images/red.png", ScriptedReply::text(200, pngBytes(Qt::red), "image/png"));
        const QImage first = awaitTask(ImageLoader::instance().load(QUrl(address("/images/red.png"))));
        QCOMPARE(first.size(), QSize(8, 6));
        QCOMPARE(QColor(first.pixel(0, 0)), QColor(Qt::red));
        const QImage second = awaitTask(ImageLoader::instance().load(QUrl(address("/images/red.png"))));
        QCOMPARE(second.size(), QSize(8, 6));
        QCOMPARE(responder->lines(), QStringList({QStringLiteral("GET /images/red.png")}));
        // The picture request carried no session cookie.
        QVERIFY(responder->requests().first().header("cookie").isEmpty());
    }

    void refusedOrBrokenPicturesGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << pngBytes(Qt::blue);
        QTest::newRow("not a picture") << 200 << QByteArray("<html>nope</html>");
        QTest::newRow("above the size cap") << 200 << QByteArray(ImageLoader::maxBytes + 1024, 'x');
        QTest::newRow("more pixels than allowed")
            << 200 << pngBytes(Qt::green, {ImageLoader::maxSide + 1, 1});
    }

    void refusedOrBrokenPicturesGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        responder->on("GET", "/images/x.png", ScriptedReply::text(status, body, "image/png"));
        const QImage image = awaitTask(ImageLoader::instance().load(QUrl(address("/images/x.png"))));
        QVERIFY(image.isNull());
        // Nothing was kept: the next look asks again.
        QVERIFY(!ImageLoader::instance().cache()->metaData(QUrl(address("/images/x.png"))).isValid());
    }

    void viewShowsThePlaceholderUnlessItLoads()
    {
        NetworkImageView view;
        view.resize(120, 90);
        view.show();
        QSignalSpy settled(&view, &NetworkImageView::settled);

        view.setSource(QStringLiteral("http://images.example.com/1.png"));
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(settled.takeFirst().at(0).toBool(), false);
        QVERIFY(!view.showsNetworkPicture());
        QVERIFY(responder->requests().isEmpty());

        responder->on("GET", "/images/ok.png",
                      ScriptedReply::text(200, pngBytes(Qt::darkGreen), "image/png"));
        view.setSource(address("/images/ok.png"));
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(settled.takeFirst().at(0).toBool(), true);
        QVERIFY(view.showsNetworkPicture());
        // Covering its box: the middle of the view shows the picture.
        const QImage shot = view.grab().toImage();
        QCOMPARE(QColor(shot.pixel(60, 45)), QColor(Qt::darkGreen));
    }
};

VANTREL_QTEST_MAIN(TestImageLoader)
#include "tst_image_loader.moc"
