#pragma once
// Generated documents: the folder they are written to, the atomic write, and handing a file to
// the desktop's default application.
#include <QByteArray>
#include <QString>

namespace platform {

// The product's folder in the user's documents folder (created on first use); invoices, KOTs and
// exported reports are written here, where the user finds them. Empty when it cannot be created.
QString documentsFolder();

// Writes `bytes` to `fileName` in the documents folder atomically: readers see the previous
// file or the new one, never a half-written one. Returns the path, or an empty text with
// `error` set.
QString writeDocument(const QString &fileName, const QByteArray &bytes, QString *error);

// Opens a file with the desktop's default application, without waiting for it.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // False when the desktop refused or had no application for the file.
    virtual bool open(const QString &path) = 0;

    // The opener in use: the desktop one unless a test replaced it.
    static FileOpener &instance();
    // Replaces the opener (a test's recorder); null restores the desktop one. Not owned.
    static void setInstance(FileOpener *opener);
};

class DesktopFileOpener : public FileOpener {
public:
    bool open(const QString &path) override;
};

} // namespace platform
