#include "platform/url_opener.h"

#include <QDebug>
#include <QDesktopServices>

namespace platform {

namespace {
UrlOpener *replacement = nullptr;
}

UrlOpener &UrlOpener::instance()
{
    static DesktopUrlOpener desktop;
    return replacement ? *replacement : desktop;
}

void UrlOpener::setInstance(UrlOpener *opener) { replacement = opener; }

bool DesktopUrlOpener::canOpen(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

bool DesktopUrlOpener::open(const QUrl &url) { return QDesktopServices::openUrl(url); }

bool launchUrl(const QUrl &url)
{
    UrlOpener &opener = UrlOpener::instance();
    if (opener.canOpen(url) && opener.open(url))
        return true;
    qWarning().noquote() << "Could not launch " + url.toString(QUrl::FullyEncoded);
    return false;
}

} // namespace platform
