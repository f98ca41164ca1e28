#pragma once
// A workbook whose zip directory claims that its sheet inflates to a huge size, as a zip
// bomb's does. The sheet's data is 3 MB of noise: within deflate's own ratio for the claim,
// so only a reader's expansion limit can stop it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace brindlemark::spreadsheet::ooxml::testing {

inline constexpr const char* kBombedPart = "xl/worksheets/sheet1.xml";

// Makes the zip directory claim that part takes compressedSize bytes in the file.
void claimCompressedSize(const std::filesystem::path& path, const std::string& part,
                         std::uint32_t compressedSize);

void writeZipBomb(const std::filesystem::path& path, std::uint32_t claimedSize = 3'200'000'000u);

} // namespace brindlemark::spreadsheet::ooxml::testing
