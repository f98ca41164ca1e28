#pragma once
// Parallel jobs must never have two writers on one workbook: a file listed twice (or under
// two names for the same file) is converted twice, one turn after the other.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace brindlemark::cli {

class FileTurns {
  public:
    // Held while a job works on a file; another job asking for the same file waits.
    class Turn {
      public:
        Turn(FileTurns& turns, std::string key);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

      private:
        FileTurns& turns_;
        std::string key_;
    };

    Turn wait(const std::filesystem::path& path) { return Turn(*this, identityOf(path)); }

    // The full path with links resolved, so that other spellings of one file meet. (Not the
    // inode: a save replaces the file, and a later job must still wait for the earlier one.)
    static std::string identityOf(const std::filesystem::path& path);

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> busy_;
};

} // namespace brindlemark::cli
