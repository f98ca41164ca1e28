// Files and folders dropped onto the list: files are appended as they are, folders are walked
// (on a worker thread behind a progress window) and every file of their tree is appended
// (names starting with "~" aside).

#include "app/form1.h"
#include "app/handler_steps.h"
#include "app/run/conversion_run.h"
#include "filelist/walk/add_files_routes.h"

#include <optional>
#include <vector>

namespace brindlemark::app {

void Form1::ListView1_OLEDragDrop(const QStringList& droppedPaths) {
    if (busy_) return; // nothing joins the list while a run or a walk uses it
    HandlerSteps::run(dialogs_, "ListView1_OLEDragDrop", [&](HandlerSteps& steps) {
        std::vector<std::filesystem::path> dropped;
        dropped.reserve(static_cast<std::size_t>(droppedPaths.size()));
        for (const QString& path : droppedPaths)
            dropped.push_back(toFileSystemPath(path));

        std::optional<filelist::CollectedFiles> collected;
        steps.step(100, [&] {
            // Loose files need no walk and no progress window.
            if (!filelist::holdsFolder(dropped)) {
                collected = filelist::collectDroppedPaths(dropped);
                return;
            }
            collected = walkFolders([dropped](const filelist::WalkObserver& observer) {
                return filelist::collectDroppedPaths(dropped, observer);
            });
        });
        if (!collected) return; // cancelled: nothing of the drop is added
        for (const filelist::WalkFailure& failure : collected->failures)
            steps.step(100, [&] { throw filelist::FolderReadError(failure); });
        steps.forLoop(
            102, 106, [&] { return static_cast<int>(collected->files.size()); },
            [&](int number) {
                steps.step(104, [&] {
                    fileList_.append(
                        QString::fromStdU16String(collected->files[number - 1].u16string()));
                });
            });
    });
}

} // namespace brindlemark::app
