#include "zip_package.h"

#include "part_error.h"

#include <algorithm>
#include <zip.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string openFailure(int code) {
    switch (code) {
    case ZIP_ER_NOZIP:
        return "it is not a workbook (not a zip package)";
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
        return "the zip package is corrupt (" + zipErrorText(code) + ")";
    case ZIP_ER_NOENT:
        return "the file does not exist";
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        return "the file cannot be read (" + zipErrorText(code) + ")";
    default:
        return "the zip package cannot be opened (" + zipErrorText(code) + ")";
    }
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

void ZipPackage::ArchiveDiscarder::operator()(zip* archive) const {
    zip_discard(archive);
}

ZipPackage::ZipPackage(const std::filesystem::path& path) {
    int code = 0;
    archive_.reset(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!archive_) throw PartError(openFailure(code));
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    names_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0);
        names_.emplace_back(name ? name : "");
    }
}

bool ZipPackage::contains(std::string_view partName) const {
    return std::find(names_.begin(), names_.end(), partName) != names_.end();
}

std::string ZipPackage::read(std::string_view partName) const {
    const std::string name(partName);
    const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
    if (index < 0) throw PartError("the part " + name + " is missing");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
        throw PartError("the part " + name + " cannot be read (" + zip_strerror(archive_.get()) +
                        ")");
    }
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        throw PartError("the part " + name + " cannot be read (" + zip_strerror(archive_.get()) +
                        ")");
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const zip_int64_t got = zip_fread(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            throw PartError("the part " + name + " is damaged (" + zip_file_strerror(file.get()) +
                            ")");
        }
        if (got == 0) throw PartError("the part " + name + " is damaged (truncated)");
        done += static_cast<std::size_t>(got);
    }
    // Reading to the end lets libzip verify the CRC.
    char probe;
    if (zip_fread(file.get(), &probe, 1) < 0) {
        throw PartError("the part " + name + " is damaged (" + zip_file_strerror(file.get()) + ")");
    }
    return bytes;
}

void ZipPackage::writeTo(const std::filesystem::path& target, const PackageChanges& changes) const {
    int code = 0;
    std::unique_ptr<zip, ArchiveDiscarder> output(
        zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!output) throw PartError("cannot create " + target.string() + ": " + zipErrorText(code));

    const auto fail = [&](const std::string& what) {
        throw PartError(what + " (" + zip_strerror(output.get()) + ")");
    };
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string& name = names_[i];
        if (changes.removedParts.contains(name)) continue;
        zip_source_t* source = nullptr;
        const auto replaced = changes.replacedParts.find(name);
        if (replaced != changes.replacedParts.end()) {
            source = zip_source_buffer(output.get(), replaced->second.data(),
                                       replaced->second.size(), 0);
        } else {
            // Compressed data copied as it is: the entry stays byte-identical.
            source = zip_source_zip(output.get(), archive_.get(), i, ZIP_FL_COMPRESSED, 0, -1);
        }
        if (!source) fail("cannot copy the part " + name);
        const zip_int64_t added =
            zip_file_add(output.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (added < 0) {
            zip_source_free(source);
            fail("cannot add the part " + name);
        }
        // The fastest deflate level: rewritten sheets can be tens of megabytes, and the
        // level changes the size by little on repetitive XML.
        if (replaced != changes.replacedParts.end() &&
            zip_set_file_compression(output.get(), static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE,
                                     1) != 0) {
            fail("cannot compress the part " + name);
        }
    }
    if (zip_close(output.get()) != 0) fail("cannot write " + target.string());
    output.release(); // zip_close freed it
}

} // namespace brindlemark::spreadsheet::ooxml
