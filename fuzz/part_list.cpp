#include "part_list.h"

#include <memory>
#include <zip.h>

namespace brindlemark::fuzz {

std::optional<PartList> readPartList(std::string_view input) {
    if (!input.starts_with(kPartMarker)) return std::nullopt;
    const std::string separator = "\n" + std::string(kPartMarker);
    PartList parts;
    std::size_t start = kPartMarker.size();
    while (start <= input.size()) {
        const std::size_t next = input.find(separator, start);
        const std::string_view chunk = input.substr(
            start, next == std::string_view::npos ? std::string_view::npos : next - start);
        const std::size_t newline = chunk.find('\n');
        const std::string_view name = chunk.substr(0, newline);
        const std::string_view bytes =
            newline == std::string_view::npos ? std::string_view{} : chunk.substr(newline + 1);
        parts.emplace_back(std::string(name), std::string(bytes));
        if (next == std::string_view::npos) break;
        start = next + separator.size();
    }
    return parts;
}

std::string writePartList(const PartList& parts) {
    std::string out;
    for (const auto& [name, bytes] : parts) {
        if (!out.empty()) out += '\n';
        out += kPartMarker;
        out += name;
        out += '\n';
        out += bytes;
    }
    return out;
}

bool writeStoredZip(const std::filesystem::path& path, const PartList& parts) {
    struct Discard {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };
    int code = 0;
    std::unique_ptr<zip_t, Discard> archive(
        zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) return false;
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        if (source == nullptr) return false;
        const zip_int64_t index =
            zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source); // not taken over by the archive
            return false;
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE,
                                     0) != 0)
            return false;
    }
    if (zip_close(archive.get()) != 0) return false;
    archive.release(); // zip_close freed it
    return true;
}

} // namespace brindlemark::fuzz
