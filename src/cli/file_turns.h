#pragma once
// Parallel jobs must never have two writers on one file: a file listed twice (or under two
// names for the same file) is converted twice, one turn after the other, and a job that
// keeps a backup holds the backup's path too, so a job converting that backup waits.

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
        Turn(FileTurns& turns, std::set<std::string> keys);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

      private:
        FileTurns& turns_;
        std::set<std::string> keys_;
    };

    // Waits until no other job holds any of the paths, then holds them all at once (taking
    // them one by one could deadlock two jobs that each hold what the other needs).
    Turn wait(std::initializer_list<std::filesystem::path> paths);

    // The full path with links resolved (and case folded on Windows), so that other
    // spellings of one file meet. (Not the inode: a save replaces the file, and a later job
    // must still wait for the earlier one.)
    static std::string identityOf(const std::filesystem::path& path);

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> busy_;
};

} // namespace brindlemark::cli
