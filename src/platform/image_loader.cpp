#include "platform/image_loader.h"

#include "app/assets.h"
#include "services/api_v1.h"

#include <qcoro/qcoronetworkreply.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

constexpr qint64 cacheBytes = 64 * 1024 * 1024;
constexpr int transferTimeoutMs = 30000;
constexpr qint64 keepDays = 7;

struct LaterDelete {
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};

} // namespace

ImageLoader &ImageLoader::instance()
{
    static ImageLoader *loader = new ImageLoader(QCoreApplication::instance());
    return *loader;
}

ImageLoader::ImageLoader(QObject *parent) : QObject(parent), m_cache(new QNetworkDiskCache(this))
{
    m_cache->setMaximumCacheSize(cacheBytes);
    setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                      + QStringLiteral("/images"));
}

void ImageLoader::setNetworkManager(QNetworkAccessManager *manager) { m_manager = manager; }

void ImageLoader::setCacheDirectory(const QString &directory)
{
    QDir().mkpath(directory);
    m_cache->setCacheDirectory(directory);
}

bool ImageLoader::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QUrl backend = ApiV1Service::backendOrigin();
    return backend.isValid() && url.scheme() == backend.scheme() && url.host() == backend.host()
           && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
                  == backend.port(backend.scheme() == QLatin1String("https") ? 443 : 80);
}

QImage ImageLoader::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    return reader.read();
}

QByteArray ImageLoader::cached(const QUrl &url) const
{
    const QNetworkCacheMetaData meta = m_cache->metaData(url);
    if (!meta.isValid())
        return {};
    if (meta.expirationDate().isValid() && meta.expirationDate() < QDateTime::currentDateTimeUtc()) {
        m_cache->remove(url);
        return {};
    }
    std::unique_ptr<QIODevice> device(m_cache->data(url));
    if (!device)
        return {};
    return device->read(maxBytes + 1);
}

void ImageLoader::store(const QUrl &url, const QByteArray &bytes)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(keepDays));
    if (QIODevice *device = m_cache->prepare(meta)) {
        device->write(bytes);
        m_cache->insert(device);
    }
}

QCoro::Task<QImage> ImageLoader::load(QUrl url)
{
    if (!isAllowed(url))
        co_return QImage();
    if (const QByteArray bytes = cached(url); !bytes.isEmpty() && bytes.size() <= maxBytes) {
        QImage image = decode(bytes);
        if (!image.isNull())
            co_return image;
        m_cache->remove(url);
    }

    QNetworkRequest request(url);
    // Pictures never carry the session and are cached here, not by the manager.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         url.scheme() == QLatin1String("https") ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                : QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Accept", "image/*");

    if (!m_manager)
        co_return QImage();
    std::unique_ptr<QNetworkReply, LaterDelete> reply(m_manager->get(request));
    QNetworkReply *raw = reply.get();
    auto tooLarge = [raw](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            raw->abort();
    };
    connect(raw, &QNetworkReply::downloadProgress, raw, tooLarge);
    connect(raw, &QNetworkReply::metaDataChanged, raw, [raw] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            raw->abort();
    });
    co_await raw;

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299 || !isAllowed(raw->url()))
        co_return QImage();
    const QByteArray bytes = raw->readAll();
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        co_return QImage();
    QImage image = decode(bytes);
    if (!image.isNull())
        store(url, bytes);
    co_return image;
}

// --- the view --------------------------------------------------------------------------------------------

NetworkImageView::NetworkImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setPlaceholder(QStringLiteral("assets/images/image_placeholder.png"));
}

void NetworkImageView::setPlaceholder(const QString &assetPath)
{
    ensureAssets();
    m_placeholder = QPixmap(QStringLiteral(":/") + assetPath);
    update();
}

void NetworkImageView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void NetworkImageView::setSource(const QString &address)
{
    if (address == m_source && (showsNetworkPicture() || address.isEmpty()))
        return;
    m_source = address;
    m_picture = QPixmap();
    const int generation = ++m_generation;
    update();
    if (address.isEmpty()) {
        Q_EMIT settled(false);
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    QCoro::connect(ImageLoader::instance().load(url), this, [this, generation](QImage image) {
        if (generation != m_generation)
            return; // another source was set meanwhile
        if (!image.isNull())
            m_picture = QPixmap::fromImage(std::move(image));
        update();
        Q_EMIT settled(!m_picture.isNull());
    });
}

void NetworkImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    const QPixmap &shown = m_picture.isNull() ? m_placeholder : m_picture;
    if (shown.isNull()) {
        p.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
        return;
    }
    // Cover: scale to fill the box, crop what sticks out, centred.
    const QSizeF box = size();
    const QSizeF source = shown.size();
    const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF visible(box.width() / scale, box.height() / scale);
    const QRectF from((source.width() - visible.width()) / 2, (source.height() - visible.height()) / 2,
                      visible.width(), visible.height());
    p.drawPixmap(QRectF(rect()), shown, from);
}
