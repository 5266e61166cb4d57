// The camera scanner's frame decoding, and what a scan does on a machine without a camera.
#include "app/navigator.h"
#include "platform/camera_scanner.h"

#include "await_task.h"
#include "test_main.h"

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QCameraDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QTest>

namespace {

// The code drawn as a camera might see it: black bars on white inside a larger, uneven picture.
QImage photographed(ZXing::BarcodeFormat format, const std::string &text)
{
    // ZXing draws the code at 400 by 120 with a margin of 10; the image takes the matrix's own
    // width and height, whatever they come out as.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, 400, 120);
    QImage code(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            code.setPixel(x, y, bits.get(x, y) ? qRgb(20, 20, 20) : qRgb(235, 235, 235));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(120, 110, 100));
    QPainter painter(&picture);
    // Placed off-centre on a flat brownish 640 by 480 background, so the code must be found inside
    // a larger frame.
    painter.drawImage(120, 180, code);
    return picture;
}

} // namespace

class TestCameraScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesAFrame_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("EAN-13") << int(ZXing::BarcodeFormat::EAN13) << "8901234567890";
        QTest::newRow("Code 128") << int(ZXing::BarcodeFormat::Code128) << "SKU-00042/b";
    }

    void decodesAFrame()
    {
        // The format travels through the data table as an int and is cast back to the ZXing enum.
        QFETCH(int, format);
        QFETCH(QString, text);
        const QImage frame = photographed(ZXing::BarcodeFormat(format), text.toStdString());
        QCOMPARE(platform::decodeBarcode(frame), std::optional<QString>(text));
    }

    void framesWithoutACode()
    {
        QImage blank(640, 480, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(platform::decodeBarcode(blank), std::nullopt);
        // Both a frame with nothing in it and a null image give no code.
        QCOMPARE(platform::decodeBarcode(QImage()), std::nullopt);
    }

    void noCameraRefusesTheScan()
    {
        // Only meaningful where Qt lists no video input; elsewhere the test is skipped.
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        Navigator navigator;
        platform::QtCameraScanner scanner;
        const platform::ScanOptions options;
        bool refused = false;
        try {
            awaitTask(scanner.scan(&navigator, options));
        } catch (const std::runtime_error &) {
            refused = true;
        }
        QVERIFY(refused);
        // The refused scan leaves nothing pushed on the navigator.
        QCOMPARE(navigator.depth(), 0);
    }
};

VANTREL_QTEST_MAIN(TestCameraScanner)
#include "tst_camera_scanner.moc"
