/*
 * Searches an ordered list of folders for program files. The list is the executable's folder, then
 * a data folder relative to it. locate returns the first candidate that exists, whether file or
 * folder, and otherwise the candidate in the first folder. fileExists accepts only plain files
 * whose modification time can be read.
 */
#include "desktop/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef BRINDLEMARK_DATA_FROM_BIN
// Relative to the executable's folder. A build can define it differently.
#define BRINDLEMARK_DATA_FROM_BIN "../share/brindlemark"
#endif

namespace brindlemark::desktop {

bool fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.lastModified().isValid();
}

ProgramFiles::ProgramFiles(QStringList searchFolders) : folders_(std::move(searchFolders)) {}

ProgramFiles ProgramFiles::forRunningProgram() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    return ProgramFiles({programFolder.absolutePath(),
                         QDir::cleanPath(programFolder.filePath(BRINDLEMARK_DATA_FROM_BIN))});
}

QString ProgramFiles::locate(const QString& relativePath) const {
    for (const QString& folder : folders_) {
        const QString candidate = QDir(folder).filePath(relativePath);
        if (QFileInfo::exists(candidate)) return candidate;
    }
    // With no folders, the relative path comes back unchanged.
    return folders_.isEmpty() ? relativePath : QDir(folders_.first()).filePath(relativePath);
}

bool ProgramFiles::fileExists(const QString& relativePath) const {
    // Uses the free function, so a folder of that name does not count.
    for (const QString& folder : folders_)
        if (desktop::fileExists(QDir(folder).filePath(relativePath))) return true;
    return false;
}

} // namespace brindlemark::desktop
