#pragma once
// Turns the keystrokes of a keyboard-wedge barcode scanner into whole barcodes.
//
// Wraps a part of a screen without changing what it shows and listens to every key press of the application.
// The characters of one scan collect in a buffer; Enter or Return hands the buffer to the callback. A character
// that arrives more than the buffer window after the previous one starts a new buffer, so stray keys typed long
// before a scan stay out of the barcode.
//
// Only the listener of the top-most screen acts when several exist (a sale screen reopened above another), and
// only while nothing is pushed above its screen. While a text field that takes typing has focus (a quantity, an
// amount, a password or PIN) the listener ignores keys and forgets what it had collected, so a number typed and
// confirmed with Enter never becomes a barcode.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QKeyEvent;

class BarcodeKeyboardListener : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    BarcodeKeyboardListener(QWidget *child, std::function<void(const QString &)> onBarcodeScanned,
                            std::chrono::milliseconds bufferDuration, QWidget *parent = nullptr);
    ~BarcodeKeyboardListener() override;

    QWidget *child() const { return m_child; }
    std::chrono::milliseconds bufferDuration() const { return m_window; }
    QString pending() const { return m_buffer; }

    // Empties the buffer and forgets when the last character came.
    void resetScannedCharCodes();
    // Resets when the last character is older than the window.
    void checkPendingCharCodesToClear();

    // Tests drive time by hand.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // A focused field whose text is hidden (a password or PIN): keys typed there are never a scan.
    static bool isSecretField(const QWidget *widget);
    // A focused widget that takes typed text (not read-only).
    static bool isEditableField(const QWidget *widget);

private:
    friend class BarcodeKeyDispatcher;
    // One key press, already known to be meant for this listener.
    void onKeyPress(const QKeyEvent &event);
    void onKeyEvent(const QString &character);
    qint64 now() const;

    QPointer<QWidget> m_child;
    std::function<void(const QString &)> m_onBarcodeScanned;
    std::chrono::milliseconds m_window;
    QString m_buffer;
    bool m_hasLast = false;
    qint64 m_last = 0;
    Clock m_clock;
    QElapsedTimer m_elapsed;
};
