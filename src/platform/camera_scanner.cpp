#include "platform/camera_scanner.h"

#include "app/navigator.h"

// The decoder's text in UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <stdexcept>

namespace platform {

namespace {

CameraScanner *g_scanner = nullptr;

// The camera's picture with a scan line across its middle; pops the navigator with the first code it reads.
class ScannerView : public QWidget {
public:
    ScannerView(const QCameraDevice &device, const ScanOptions &options) : m_line(options.lineColor)
    {
        setObjectName(QStringLiteral("cameraScanner"));
        setMinimumSize(480, 400);
        auto *column = new QVBoxLayout(this);
        column->addStretch(1);
        auto *cancel = new QPushButton(options.cancelLabel, this);
        cancel->setObjectName(QStringLiteral("cancelScanButton"));
        column->addWidget(cancel, 0, Qt::AlignHCenter);
        connect(cancel, &QPushButton::clicked, this, [this] { finish({}); });

        m_camera = new QCamera(device, this);
        m_sink = new QVideoSink(this);
        m_session = new QMediaCaptureSession(this);
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame &frame) { onFrame(frame); });
        m_camera->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_picture.isNull()) {
            const QImage scaled = m_picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
        }
        painter.setPen(QPen(m_line, 2));
        painter.drawLine(20, height() / 2, width() - 20, height() / 2);
    }

private:
    void onFrame(const QVideoFrame &frame)
    {
        if (m_done)
            return;
        m_picture = frame.toImage();
        update();
        // Every third frame is enough to catch a code held in front of the camera.
        if (++m_frames % 3 != 0)
            return;
        if (const std::optional<QString> code = decodeBarcode(m_picture))
            finish(*code);
    }

    void finish(std::any result)
    {
        if (m_done)
            return;
        m_done = true;
        m_camera->stop();
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(std::move(result));
    }

    QColor m_line;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QImage m_picture;
    int m_frames = 0;
    bool m_done = false;
};

} // namespace

std::optional<QString> decodeBarcode(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

CameraScanner &CameraScanner::instance()
{
    if (g_scanner)
        return *g_scanner;
    static QtCameraScanner camera;
    return camera;
}

void CameraScanner::setInstance(CameraScanner *scanner) { g_scanner = scanner; }

QCoro::Task<std::optional<QString>> QtCameraScanner::scan(Navigator *navigator, ScanOptions options)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull() || !navigator)
        throw std::runtime_error("no camera to scan with");
    const std::any result = co_await navigator->showDialog(std::make_unique<ScannerView>(device, options),
                                                           false);
    if (const auto *code = std::any_cast<QString>(&result))
        co_return *code;
    co_return std::nullopt;
}

} // namespace platform
