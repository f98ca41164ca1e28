#pragma once
// The second input form of the workbook fuzz target: the parts of a package as plain text,
// which the target zips (stored, uncompressed) before opening. Inside a zip the XML is
// compressed and guarded by CRCs, so mutations of the raw file rarely reach the XML
// readers; in this form every byte the fuzzer changes is a byte of a part.
//
//   ==> [Content_Types].xml
//   <?xml ...?><Types ...>...</Types>
//   ==> xl/workbook.xml
//   ...
//
// Each part starts with a line "==> name"; its bytes run up to the newline before the next
// such line (or the end of the input).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlemark::fuzz {

using PartList = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kPartMarker = "==> ";

// nullopt when the input does not start with a part line (it is then a zip file).
std::optional<PartList> readPartList(std::string_view input);
std::string writePartList(const PartList& parts);

// Writes the parts as a zip file, stored uncompressed, in order. False when libzip refuses
// (a name that is empty or given twice): the file is then not a package of these parts.
bool writeStoredZip(const std::filesystem::path& path, const PartList& parts);

} // namespace brindlemark::fuzz
