#include "platform/file_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

QString documentsFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/Vantrel");
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QString writeDocument(const QString &fileName, const QByteArray &bytes, QString *error)
{
    const QString folder = documentsFolder();
    if (folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("the documents folder is not available");
        return {};
    }
    const QString path = folder + u'/' + fileName;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return {};
    }
    return path;
}

namespace {
FileOpener *replacement = nullptr;
}

FileOpener &FileOpener::instance()
{
    static DesktopFileOpener desktop;
    return replacement ? *replacement : desktop;
}

void FileOpener::setInstance(FileOpener *opener) { replacement = opener; }

bool DesktopFileOpener::open(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace platform
