#pragma once
// --output-dir: where each converted copy goes and how it gets there.

#include <filesystem>

namespace brindlemark::cli {

// The copy's place: the file's path relative to what was walked, below the output folder.
std::filesystem::path outputPathFor(const std::filesystem::path& outputFolder,
                                    const std::filesystem::path& relative);

// Throws std::runtime_error when target is the input file itself (the output folder is the
// folder it lies in), which --output-dir promises to leave untouched.
void ensureNotTheInput(const std::filesystem::path& input, const std::filesystem::path& target);

// Copies input to copy (in a scratch folder) as a file this user may write, so that the
// converter can save it even when the original is read-only. Throws std::runtime_error
// naming the file and the cause.
void makeWorkingCopy(const std::filesystem::path& input, const std::filesystem::path& copy);

// Puts the converted copy at target in one step, making the folders it needs: a temporary
// file beside target takes the bytes, then replaces it. Throws naming target and the cause.
void placeOutput(const std::filesystem::path& converted, const std::filesystem::path& target);

} // namespace brindlemark::cli
