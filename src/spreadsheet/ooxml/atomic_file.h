#pragma once
// Replacing a file so that it is either fully the new content or unchanged: the new file is
// written beside the old one, flushed to disk and renamed over it.

#include <filesystem>
#include <functional>

namespace brindlemark::spreadsheet::ooxml {

// write fills the temporary file it is given. The result keeps the original's permissions.
// On any failure the temporary file is removed, the target is untouched, and the error
// is rethrown as AutomationError naming the target and the cause.
void replaceFileAtomically(const std::filesystem::path& target,
                           const std::function<void(const std::filesystem::path&)>& write);

} // namespace brindlemark::spreadsheet::ooxml
