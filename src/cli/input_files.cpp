#include "cli/input_files.h"

#include "filelist/walk/folder_walk.h"
#include "filelist/walk/wildcard.h"
#include "platform/path_text.h"
#include "spreadsheet/name_text.h"

#include <algorithm>
#include <set>

namespace brindlemark::cli {
namespace fs = std::filesystem;

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string comparableKey(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::weakly_canonical(path, error);
    return platform::utf8(error ? path.lexically_normal() : absolute);
}

void addFolder(const fs::path& root, bool recursive, const std::vector<std::string>& patterns,
               InputFiles& inputs) {
    std::vector<fs::path> folders{root};
    filelist::WalkObserver observer;
    observer.folderFailed = [&](const filelist::WalkFailure& failure) {
        inputs.failures.push_back(failure.message());
    };
    if (recursive) filelist::CollectSubfolders(folders, true, observer);
    for (const auto& folder : folders) {
        std::set<std::string> names;
        try {
            for (const auto& pattern : patterns)
                for (auto& name : filelist::ListFiles(folder, pattern, observer))
                    names.insert(std::move(name));
        } catch (const filelist::FolderReadError& error) {
            inputs.failures.push_back(error.failure().message());
            continue;
        }
        for (const auto& name : names) {
            const fs::path file = folder / platform::pathFromUtf8(name);
            if (isBackupName(file) || isLockOrTemporaryName(file)) continue;
            inputs.files.push_back(file);
            inputs.relative.push_back(file.lexically_relative(root));
        }
    }
}

} // namespace

const std::vector<std::string>& defaultPatterns() {
    static const std::vector<std::string> patterns{"*.xlsx", "*.xlsm", "*.xltx", "*.xltm", "*.xls",
                                                   "*.xlt",  "*.xlsb", "*.ods",  "*.ots",  "*.fods",
                                                   "*.csv",  "*.tsv",  "*.txt"};
    return patterns;
}

bool isBackupName(const fs::path& path) {
    return spreadsheet::asciiLower(platform::utf8(path.stem().extension())) == ".bak";
}

bool isLockOrTemporaryName(const fs::path& path) {
    const std::string name = platform::utf8(path.filename());
    return startsWith(name, "~") || startsWith(name, ".~lock.") ||
           (startsWith(name, ".") && name.find(".saving-") != std::string::npos);
}

InputFiles collectInputFiles(const std::vector<fs::path>& arguments, bool recursive,
                             const std::vector<std::string>& patterns) {
    InputFiles inputs;
    for (const auto& argument : arguments) {
        std::error_code error;
        if (fs::is_directory(argument, error)) {
            addFolder(argument, recursive, patterns, inputs);
        } else {
            inputs.files.push_back(argument);
            inputs.relative.push_back(argument.filename());
        }
    }
    // A backup given by name beside its original (as "*.xlsx" brings both) stays a backup.
    std::set<std::string> keys;
    for (const auto& file : inputs.files)
        keys.insert(comparableKey(file));
    InputFiles kept{{}, {}, std::move(inputs.notes), std::move(inputs.failures)};
    for (std::size_t i = 0; i < inputs.files.size(); ++i) {
        const fs::path& file = inputs.files[i];
        if (isBackupName(file)) {
            fs::path name = file.stem().stem();
            name += file.extension();
            fs::path original = file;
            original.replace_filename(name);
            if (keys.contains(comparableKey(original))) {
                kept.notes.push_back(platform::utf8(file) + ": skipped, the backup of " +
                                     platform::utf8(original.filename()) +
                                     " (name it alone to convert it)");
                continue;
            }
        }
        kept.files.push_back(file);
        kept.relative.push_back(inputs.relative[i]);
    }
    return kept;
}

} // namespace brindlemark::cli
