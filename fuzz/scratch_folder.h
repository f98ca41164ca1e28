#pragma once
// The folder a fuzz target writes its inputs to as files: one per process, in memory
// (/dev/shm) when the system has it, removed when the process ends normally. Every run of
// the target reuses the same file names in it, so a long campaign leaves nothing behind.

#include <filesystem>
#include <string_view>

namespace brindlemark::fuzz {

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of the named file in the folder.
    std::filesystem::path file(std::string_view name) const { return path_ / name; }
    // Writes bytes to the named file in the folder, replacing what was there; returns its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

// The process's scratch folder, created on first use.
const ScratchFolder& scratchFolder();

} // namespace brindlemark::fuzz
