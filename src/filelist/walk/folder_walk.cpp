#include "filelist/walk/folder_walk.h"

#include "filelist/walk/path_join.h"
#include "filelist/walk/wildcard.h"

#include <optional>
#include <set>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace brindlemark::filelist {
namespace {

#ifdef _WIN32
using FolderIdentity = std::wstring;

std::optional<FolderIdentity> identityOf(const fs::path& folder) {
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (error) return std::nullopt;
    std::wstring text = canonical.native();
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool isHiddenFolder(const fs::path& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}
#else
// Device and inode name a folder uniquely, whatever symbolic links lead to it.
using FolderIdentity = std::pair<dev_t, ino_t>;

std::optional<FolderIdentity> identityOf(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    return FolderIdentity{info.st_dev, info.st_ino};
}

bool isHiddenFolder(const fs::path& folder) {
    return fileNameText(folder).starts_with('.');
}
#endif

class SubfolderCollector {
  public:
    explicit SubfolderCollector(const WalkObserver& observer) : observer_(observer) {}

    void markVisited(const fs::path& folder) {
        if (auto identity = identityOf(folder)) visited_.insert(*identity);
    }

    // The direct subfolders of folder, in directory order, each folder taken once per walk.
    std::vector<fs::path> subfoldersOf(const fs::path& folder) {
        std::vector<fs::path> found;
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            report(folder, error);
            return found;
        }
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            yield();
            const fs::directory_entry& entry = *entries;
            const std::string name = fileNameText(entry.path());
            if (name.find('?') != std::string::npos) continue;
            std::error_code statusError;
            if (!entry.is_directory(statusError)) continue;
            const fs::path child = joinPath(folder, name);
            if (isHiddenFolder(child)) continue;
            const auto identity = identityOf(child);
            if (!identity || !visited_.insert(*identity).second) continue;
            found.push_back(child);
        }
        if (error) report(folder, error);
        return found;
    }

    void yield() const {
        if (observer_.processPendingEvents) observer_.processPendingEvents();
    }

  private:
    void report(const fs::path& folder, const std::error_code& error) const {
        if (observer_.folderFailed) observer_.folderFailed(WalkFailure{folder, error.message()});
    }

    const WalkObserver& observer_;
    std::set<FolderIdentity> visited_;
};

bool isFileEntry(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
}

} // namespace

std::string WalkFailure::message() const {
    const std::u8string path = folder.u8string();
    return "Cannot read the folder \"" + std::string(path.begin(), path.end()) + "\": " + reason;
}

FolderReadError::FolderReadError(WalkFailure failure)
    : std::runtime_error(failure.message()), failure_(std::move(failure)) {}

std::string fileNameText(const fs::path& path) {
    const std::u8string text = path.filename().u8string();
    return {text.begin(), text.end()};
}

void CollectSubfolders(std::vector<fs::path>& folders, bool recurse, const WalkObserver& observer) {
    SubfolderCollector collector(observer);
    for (const fs::path& folder : folders)
        collector.markVisited(folder);

    std::vector<fs::path> level = folders;
    std::vector<fs::path> found;
    while (!level.empty()) {
        std::vector<fs::path> next;
        for (const fs::path& folder : level) {
            auto children = collector.subfoldersOf(folder);
            next.insert(next.end(), children.begin(), children.end());
        }
        found.insert(found.end(), next.begin(), next.end());
        if (!recurse) break;
        level = std::move(next);
    }
    for (auto& folder : found) {
        collector.yield();
        folders.push_back(std::move(folder));
    }
}

std::vector<std::string> ListFiles(const fs::path& folder, std::string_view pattern) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) throw FolderReadError(WalkFailure{folder, error.message()});
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (!isFileEntry(*entries)) continue;
        std::string name = fileNameText(entries->path());
        if (matchesWildcard(pattern, name)) names.push_back(std::move(name));
    }
    if (error) throw FolderReadError(WalkFailure{folder, error.message()});
    return names;
}

} // namespace brindlemark::filelist
