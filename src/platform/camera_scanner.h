#pragma once
// One barcode read with the camera: a view of the camera's picture with a scan line and a cancel button, each
// frame decoded until a code is found.
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

class Navigator;

namespace platform {

struct ScanOptions {
    QString cancelLabel = QStringLiteral("Cancel");
    QColor lineColor = Qt::black;
    bool showFlashIcon = false;
};

// The text of the first barcode found in the picture, if any.
std::optional<QString> decodeBarcode(const QImage &image);

class CameraScanner {
public:
    virtual ~CameraScanner() = default;
    // The code read, or no value when the user cancelled. Throws when there is no camera to scan with.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> scan(Navigator *navigator,
                                                                   ScanOptions options) = 0;

    // The scanner in use: the camera one unless a test replaced it.
    static CameraScanner &instance();
    // Replaces the scanner (a test's fake); null restores the camera one. Not owned.
    static void setInstance(CameraScanner *scanner);
};

class QtCameraScanner : public CameraScanner {
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> scan(Navigator *navigator,
                                                           ScanOptions options) override;
};

} // namespace platform
