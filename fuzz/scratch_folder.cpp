#include "scratch_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brindlemark::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path memoryBackedTemporaryFolder() {
    std::error_code error;
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0')
        return tmp; // the user's choice wins
    if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
    return fs::temp_directory_path();
}

} // namespace

ScratchFolder::ScratchFolder() {
    std::string pattern = (memoryBackedTemporaryFolder() / "bm-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder from " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ScratchFolder::write(std::string_view name, std::string_view bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write the scratch file " + file.string());
    return file;
}

const ScratchFolder& scratchFolder() {
    static const ScratchFolder folder;
    return folder;
}

} // namespace brindlemark::fuzz
