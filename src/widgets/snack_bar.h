#pragma once
// Snack bars: one message at a time along the bottom edge of the navigator, the next waiting behind it.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>

class Navigator;
class QLabel;

class SnackBarHost : public QWidget {
    Q_OBJECT
public:
    // The host of a navigator, created on first use; it stays above every route.
    static SnackBarHost *of(Navigator *navigator);

    // Shows the message now, or after the ones already showing and waiting.
    void enqueue(const QString &message, const QColor &background);

    QString currentText() const;
    int waiting() const { return int(m_queue.size()); }

    // How long each message stays; tests shorten it.
    static void setDisplayDuration(std::chrono::milliseconds duration);
    static std::chrono::milliseconds displayDuration();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SnackBarHost(Navigator *navigator);
    void showNext();
    void place();

    struct Message {
        QString text;
        QColor background;
    };
    QPointer<QWidget> m_navigator; // plain widget: it is still watched while the navigator is being destroyed
    std::deque<Message> m_queue;
    QWidget *m_bar = nullptr;
    QLabel *m_label = nullptr;
    QTimer m_timer;
};
