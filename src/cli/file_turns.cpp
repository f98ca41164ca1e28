#include "cli/file_turns.h"

namespace brindlemark::cli {

std::string FileTurns::identityOf(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    if (error) canonical = std::filesystem::absolute(path, error).lexically_normal();
    return canonical.string();
}

FileTurns::Turn::Turn(FileTurns& turns, std::string key) : turns_(turns), key_(std::move(key)) {
    std::unique_lock lock(turns_.mutex_);
    turns_.released_.wait(lock, [&] { return !turns_.busy_.contains(key_); });
    turns_.busy_.insert(key_);
}

FileTurns::Turn::~Turn() {
    {
        const std::lock_guard lock(turns_.mutex_);
        turns_.busy_.erase(key_);
    }
    turns_.released_.notify_all();
}

} // namespace brindlemark::cli
