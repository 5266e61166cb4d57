#pragma once
// Product pictures from the network: fetched through the network manager the app hands in, kept in a disk cache
// of their own, and only from places we trust (https, or the backend this client talks to) and up to a size
// cap. Anything else shows the placeholder picture.
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkDiskCache;

class ImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 5 * 1024 * 1024; // a picture file
    static constexpr int maxSide = 8192;                // pixels of a decoded picture

    static ImageLoader &instance();

    // https anywhere, or the backend's own origin (which may be plain http on loopback).
    static bool isAllowed(const QUrl &url);

    // The picture at the address, from the disk cache when it holds it; a null image when the address is not
    // allowed, the fetch fails, the file is too large or it is no picture.
    [[nodiscard]] QCoro::Task<QImage> load(QUrl url);
    // The client's one network manager, handed in at start-up; until then every fetch fails.
    void setNetworkManager(QNetworkAccessManager *manager);

    QNetworkDiskCache *cache() const { return m_cache; }
    // Where the cache keeps its files; by default the application's cache folder.
    void setCacheDirectory(const QString &directory);

private:
    explicit ImageLoader(QObject *parent = nullptr);
    static QImage decode(const QByteArray &bytes);
    QByteArray cached(const QUrl &url) const;
    void store(const QUrl &url, const QByteArray &bytes);

    QNetworkDiskCache *m_cache;
    QPointer<QNetworkAccessManager> m_manager;
};

// A picture that covers its box (cropped to fill it) with rounded corners: the network picture once it has
// loaded, the placeholder until then and whenever it cannot load.
class NetworkImageView : public QWidget {
    Q_OBJECT
public:
    explicit NetworkImageView(QWidget *parent = nullptr);

    // An empty address shows the placeholder for good.
    void setSource(const QString &address);
    QString source() const { return m_source; }
    void setPlaceholder(const QString &assetPath); // "assets/images/image_placeholder.png"
    void setCornerRadius(qreal radius);

    bool showsNetworkPicture() const { return !m_picture.isNull(); }

Q_SIGNALS:
    // The network picture arrived (true) or will not (false).
    void settled(bool loaded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_source;
    QPixmap m_placeholder;
    QPixmap m_picture;
    qreal m_radius = 5;
    int m_generation = 0;
};
