#include "zip_bomb.h"

#include "workbook_builder.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace brindlemark::spreadsheet::ooxml::testing {
namespace {

std::uint16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::size_t directoryEntryOf(const std::string& zip, const std::string& part) {
    for (std::size_t at = zip.find("PK\1\2"); at != std::string::npos;
         at = zip.find("PK\1\2", at + 4))
        if (zip.compare(at + 46, le16(zip, at + 28), part) == 0) return at;
    throw std::runtime_error(part + " is not in the package");
}

// Marks part as deflated to claimedSize bytes, in the central directory and in the local
// header. A claimed size only counts for a compressed entry.
void claimSize(std::string& zip, const std::string& part, std::uint32_t claimedSize) {
    const std::size_t at = directoryEntryOf(zip, part);
    const std::size_t local = le32(zip, at + 42);
    zip[at + 10] = 8;
    zip[local + 8] = 8;
    std::memcpy(zip.data() + at + 24, &claimedSize, 4);
    std::memcpy(zip.data() + local + 22, &claimedSize, 4);
}

} // namespace

void claimCompressedSize(const std::filesystem::path& path, const std::string& part,
                         std::uint32_t compressedSize) {
    std::string zip = fileBytes(path);
    std::memcpy(zip.data() + directoryEntryOf(zip, part) + 20, &compressedSize, 4);
    writeFile(path, zip);
}

void writeZipBomb(const std::filesystem::path& path, std::uint32_t claimedSize) {
    std::string noise(3 << 20, '\0');
    std::uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1664525 + 1013904223;
        c = static_cast<char>(state >> 24);
    }
    WorkbookBuilder bomb;
    bomb.sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
        .part(kBombedPart, noise)
        .uncompressed();
    bomb.writeTo(path);
    std::string zip = fileBytes(path);
    claimSize(zip, kBombedPart, claimedSize);
    writeFile(path, zip);
}

} // namespace brindlemark::spreadsheet::ooxml::testing
