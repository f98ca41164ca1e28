#pragma once
// Listing and removing folders whatever the length of their paths. (The Windows C runtime's
// directory_iterator, and so remove_all, cannot read folders whose paths pass 260
// characters.)

#include <filesystem>
#include <vector>

namespace brindlemark::platform {

// The files and folders in folder, as full paths; empty when it cannot be read.
std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder);

// Removes a file, or a folder with all it holds. What cannot be removed stays.
void removeTree(const std::filesystem::path& path) noexcept;

} // namespace brindlemark::platform
