#pragma once
// Files and folders "beside the program" (Splash/, Samples/, x/o.cjs, HAND-M.CUR, the about
// page). Each is looked for in the executable's folder first, then in the installed data
// folder (../share/brindlemark from the executable), so a build tree and an installed
// program both find them.

#include <QString>
#include <QStringList>

namespace brindlemark::desktop {

class ProgramFiles {
  public:
    // The folders of the running executable.
    static ProgramFiles forRunningProgram();

    // Explicit folders, searched in this order (tests point these at temporary folders).
    explicit ProgramFiles(QStringList searchFolders);

    // The first existing candidate for a relative path such as "x/o.cjs" or "Splash"; when
    // none exists, the candidate in the first folder (which does not exist).
    QString locate(const QString& relativePath) const;

    // Whether relativePath names an existing plain file in one of the folders.
    bool fileExists(const QString& relativePath) const;

    const QStringList& searchFolders() const { return folders_; }

  private:
    QStringList folders_;
};

// FileExists of the start-up: a plain file whose date stamp can be read.
bool fileExists(const QString& path);

} // namespace brindlemark::desktop
