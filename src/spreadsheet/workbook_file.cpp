#include "spreadsheet/workbook_file.h"

#include "platform/file_replace.h"
#include "platform/folder_tree.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/unique_names.h"
#include "spreadsheet/automation.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

namespace brindlemark::spreadsheet {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + platform::utf8(path) + "\"";
}

// Every failure of a save happens before the rename, so the original is still as it was.
AutomationError saveError(const std::filesystem::path& target, const std::string& cause) {
    return AutomationError("Cannot save " + quoted(target) + ": " + cause +
                           "; the file on disk is unchanged.");
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Temporary files are named ".<workbook>.saving-<pid>-XXXXXX"; libzip adds its own
// ".XXXXXX" to that while it writes. The process id tells later runs whose file it is.
std::string replacementPrefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += platform::utf8(target.filename());
    return prefix + ".saving-";
}

bool processIsGone(std::string_view digits) {
    platform::ProcessId id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size() || id == 0) return false;
    return platform::processHasEnded(id);
}

// A read-only workbook is left alone even where its folder would let us replace it.
void ensureWritable(const std::filesystem::path& target) {
    if (const auto reason = platform::whyNotWritable(target)) throw saveError(target, *reason);
}

} // namespace

// A save that was killed (power cut, SIGKILL) leaves its temporary file behind; the original
// is still whole, so the leftover is only clutter.
void removeStaleReplacements(const std::filesystem::path& workbook) {
    const std::string prefix = replacementPrefix(workbook);
    for (const auto& entry : platform::entriesOf(folderOf(workbook))) {
        const std::string name = platform::utf8(entry.filename());
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        if (processIsGone(rest.substr(0, rest.find('-')))) platform::removeTree(entry);
    }
}

std::optional<std::filesystem::path> lockFileOf(const std::filesystem::path& workbook) {
    const std::string name = platform::utf8(workbook.filename());
    for (const std::string& lockName : {"~$" + name, ".~lock." + name + "#"}) {
        const auto lock = workbook.parent_path() / platform::pathFromUtf8(lockName);
        std::error_code error;
        if (std::filesystem::exists(lock, error)) return lock;
    }
    return std::nullopt;
}

void ensureNotLocked(const std::filesystem::path& workbook) {
    if (const auto lock = lockFileOf(workbook))
        throw AutomationError(platform::utf8(workbook) + " is open in another program (lock file " +
                              platform::utf8(*lock) + "); close it there and try again.");
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AutomationError("Cannot read " + quoted(path) + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AutomationError("Cannot read " + quoted(path) + ": read error");
    return bytes;
}

ReplacementFile::ReplacementFile(std::filesystem::path target) : target_(std::move(target)) {
    // Replacing a symbolic link would leave the file it points to as it was.
    std::error_code error;
    if (std::filesystem::is_symlink(target_, error)) {
        auto resolved = std::filesystem::canonical(target_, error);
        if (!error) target_ = std::move(resolved);
    }
    ensureWritable(target_);
    removeStaleReplacements(target_);
    try {
        temporary_ = platform::createUniqueFile(
            folderOf(target_),
            replacementPrefix(target_) + std::to_string(platform::currentProcessId()) + "-");
    } catch (const platform::SystemError& cause) {
        throw saveError(target_,
                        std::string("cannot create a file in its folder (") + cause.what() + ")");
    }
}

ReplacementFile::~ReplacementFile() {
    if (!committed_) platform::removeTree(temporary_);
}

void ReplacementFile::write(std::string_view bytes) {
    try {
        platform::writeFileContent(temporary_, bytes);
    } catch (const platform::SystemError& cause) {
        throw saveError(target_, cause.what());
    }
}

void ReplacementFile::commit() {
    try {
        platform::replaceFile(temporary_, target_);
    } catch (const platform::SystemError& cause) {
        throw saveError(target_, cause.what());
    }
    committed_ = true;
}

ScratchFolder::ScratchFolder(std::string_view purpose) {
    const auto parent = std::filesystem::temp_directory_path();
    try {
        path_ = platform::createUniqueFolder(parent, "brindlemark-" + std::string(purpose) + "-");
    } catch (const platform::SystemError& cause) {
        throw AutomationError("Cannot create a temporary folder in " + quoted(parent) + ": " +
                              cause.what());
    }
}

ScratchFolder::~ScratchFolder() {
    platform::removeTree(path_);
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    ReplacementFile file(target);
    file.write(bytes);
    file.commit();
}

void replaceFileAtomically(const std::filesystem::path& target,
                           const std::function<void(const std::filesystem::path&)>& write) {
    ReplacementFile file(target);
    try {
        write(file.path());
    } catch (const AutomationError&) {
        throw;
    } catch (const std::exception& error) {
        throw saveError(target, error.what());
    }
    file.commit();
}

} // namespace brindlemark::spreadsheet
