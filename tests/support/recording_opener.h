#pragma once
// Takes the files and folders the application would hand to the desktop, in place of the desktop's opener.
//
//   RecordingOpener opener;
//   platform::FileOpener::setInstance(&opener);   // ... and setInstance(nullptr) when done
#include "platform/file_opener.h"

#include <QStringList>

struct RecordingOpener : platform::FileOpener {
    QStringList opened;
    bool open(const QString &path) override
    {
        opened << path;
        return true;
    }
};
