#pragma once
// The zip container of a workbook: reading parts by name, and writing a new package in
// which unchanged entries are copied as stored (still compressed, byte for byte) and only
// changed parts are compressed anew.

#include "spreadsheet/package_limits.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace brindlemark::spreadsheet::ooxml {

// What a save changes in the package; every other entry is copied raw.
struct PackageChanges {
    std::map<std::string, std::string> replacedParts; // part name -> new bytes
    std::set<std::string> removedParts;
    bool empty() const { return replacedParts.empty() && removedParts.empty(); }
};

class ZipPackage {
  public:
    // Throws PartError with the cause (not a zip, corrupt, unreadable). The parts read may
    // inflate to expansionBudget bytes in all.
    explicit ZipPackage(const std::filesystem::path& path,
                        std::uint64_t expansionBudget = kLargestPackageExpansion);

    bool contains(std::string_view partName) const;
    // The decompressed bytes. Throws PartError when missing or damaged.
    std::string read(std::string_view partName) const;
    const std::vector<std::string>& entryNames() const { return names_; }

    // Writes the package with changes applied to target (created or truncated).
    // Throws PartError; target may then hold a partial file the caller removes.
    void writeTo(const std::filesystem::path& target, const PackageChanges& changes) const;

  private:
    struct ArchiveDiscarder {
        void operator()(zip* archive) const;
    };
    void spendExpansion(const std::string& partName, std::uint64_t size) const;

    std::unique_ptr<zip, ArchiveDiscarder> archive_;
    std::vector<std::string> names_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t expansionLeft_;
    mutable std::uint64_t expanded_ = 0;
};

} // namespace brindlemark::spreadsheet::ooxml
