#pragma once
// A minimal OLE compound file for the tests: one FAT sector and one directory sector holding
// a root entry and one stream of the given name ("EncryptedPackage" makes an encrypted
// Office file, "Workbook" an old binary workbook).

#include <cstddef>
#include <cstdint>
#include <string>

namespace brindlemark::testing {

inline void putLe(std::string& bytes, std::size_t offset, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string compoundFileWithStream(const std::u16string& streamName) {
    std::string bytes(512 * 3, '\0');
    const std::string magic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    bytes.replace(0, magic.size(), magic);
    putLe(bytes, 24, 0x3E, 2);
    putLe(bytes, 26, 3, 2);
    putLe(bytes, 28, 0xFFFE, 2);
    putLe(bytes, 30, 9, 2);
    putLe(bytes, 32, 6, 2);
    putLe(bytes, 44, 1, 4);          // one FAT sector
    putLe(bytes, 48, 1, 4);          // directory starts in sector 1
    putLe(bytes, 60, 0xFFFFFFFE, 4); // no mini FAT
    putLe(bytes, 68, 0xFFFFFFFE, 4); // no DIFAT sectors
    for (int i = 0; i < 109; ++i)
        putLe(bytes, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF, 4);
    const std::size_t fat = 512;
    for (int i = 0; i < 128; ++i)
        putLe(bytes, fat + 4 * i, 0xFFFFFFFF, 4);
    putLe(bytes, fat, 0xFFFFFFFD, 4);
    putLe(bytes, fat + 4, 0xFFFFFFFE, 4);
    auto entry = [&](std::size_t index, const std::u16string& name, int type) {
        const std::size_t at = 1024 + 128 * index;
        for (std::size_t i = 0; i < name.size(); ++i)
            putLe(bytes, at + 2 * i, name[i], 2);
        putLe(bytes, at + 64, 2 * (name.size() + 1), 2);
        bytes[at + 66] = static_cast<char>(type);
    };
    entry(0, u"Root Entry", 5);
    entry(1, streamName, 2);
    return bytes;
}

} // namespace brindlemark::testing
