#include "cli/file_turns.h"

#include "platform/file_identity.h"

#include <algorithm>

namespace brindlemark::cli {

std::string FileTurns::identityOf(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    if (error) canonical = std::filesystem::absolute(path, error).lexically_normal();
    return platform::pathKey(canonical);
}

FileTurns::Turn FileTurns::wait(std::initializer_list<std::filesystem::path> paths) {
    std::set<std::string> keys;
    for (const auto& path : paths)
        keys.insert(identityOf(path));
    return Turn(*this, std::move(keys));
}

FileTurns::Turn::Turn(FileTurns& turns, std::set<std::string> keys)
    : turns_(turns), keys_(std::move(keys)) {
    std::unique_lock lock(turns_.mutex_);
    turns_.released_.wait(lock, [&] {
        return std::none_of(keys_.begin(), keys_.end(),
                            [&](const std::string& key) { return turns_.busy_.contains(key); });
    });
    turns_.busy_.insert(keys_.begin(), keys_.end());
}

FileTurns::Turn::~Turn() {
    {
        const std::lock_guard lock(turns_.mutex_);
        for (const auto& key : keys_)
            turns_.busy_.erase(key);
    }
    turns_.released_.notify_all();
}

} // namespace brindlemark::cli
