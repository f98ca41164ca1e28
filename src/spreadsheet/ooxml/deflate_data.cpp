#include "deflate_data.h"

#include "huge_pages.h"
#include "part_error.h"

#include <cstring>
#include <future>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <zlib.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// Deflate cannot expand data more than about 1032 times; a larger size in the zip
// directory is damage (or a trap) and must not decide how much memory we take.
constexpr std::uint64_t kMaxExpansion = 1032;

// libdeflate at level 5 gives about the size of zlib's level 6 on sheet XML (within a few
// percent either way) at three times its speed; level 1 would leave files a fifth larger.
constexpr int kLevel = 5;
// Parts from this size on are deflated in two pieces at once, one per core. Only zlib can
// end a piece without ending the stream, so it takes the leading piece, at the level that
// compresses about as fast as libdeflate here (its size within 15% of level 6), and the
// smaller share, being the slower.
constexpr std::size_t kTwoPiecesFrom = std::size_t{1} << 20;
constexpr int kLeadingLevel = 4;
constexpr double kLeadingShare = 0.42;

struct ZlibStreamEnd {
    void operator()(z_stream* stream) const { deflateEnd(stream); }
};

// Raw deflate blocks of data written to out, none marked final, ending on a byte boundary
// (zlib's sync flush): another stream can follow directly, and the two inflate as one.
// Returns the compressed size; out holds leadingPieceBound(data) bytes.
std::size_t deflateLeadingPiece(std::string_view data, char* out, std::size_t outSize) {
    z_stream stream{};
    if (deflateInit2(&stream, kLeadingLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    const std::unique_ptr<z_stream, ZlibStreamEnd> owner(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(outSize);
    const int result = deflate(&stream, Z_SYNC_FLUSH);
    // Room left over means the flush is complete.
    if (result != Z_OK || stream.avail_in != 0 || stream.avail_out == 0) return 0;
    return outSize - stream.avail_out;
}

// zlib's bound is for a finished stream; a sync flush adds at most its empty stored block.
std::size_t leadingPieceBound(std::size_t size) {
    return compressBound(static_cast<uLong>(size)) + 16;
}

DeflatedBytes deflatedInOnePiece(std::string_view data, const std::string& partName) {
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kLevel));
    if (!compressor) throw std::bad_alloc();
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), data.size());
    DeflatedBytes out;
    // Left to ordinary pages: huge ones would take memory for the untouched rest.
    out.buffer = std::make_unique_for_overwrite<char[]>(bound);
    out.compressedSize = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(),
                                                     out.buffer.get(), bound);
    if (out.compressedSize == 0) // cannot happen within the bound
        throw PartError("the part " + partName + " cannot be compressed");
    out.size = data.size();
    out.crc = libdeflate_crc32(0, data.data(), data.size());
    return out;
}

} // namespace

std::string inflateEntry(std::string_view compressed, std::uint64_t size, std::uint32_t crc,
                         const std::string& partName) {
    if (size > (compressed.size() + 64) * kMaxExpansion)
        throw PartError("the part " + partName + " is damaged (impossible size)");
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) throw std::bad_alloc();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    preferHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(size));
    // Without an actual-size output, libdeflate insists on exactly size bytes.
    const auto result =
        libdeflate_deflate_decompress(decompressor.get(), compressed.data(), compressed.size(),
                                      bytes.data(), bytes.size(), nullptr);
    if (result != LIBDEFLATE_SUCCESS) {
        throw PartError("the part " + partName + " is damaged (" +
                        (result == LIBDEFLATE_BAD_DATA ? "invalid compressed data" : "wrong size") +
                        ")");
    }
    if (libdeflate_crc32(0, bytes.data(), bytes.size()) != crc)
        throw PartError("the part " + partName + " is damaged (CRC error)");
    return bytes;
}

DeflatedBytes deflateEntry(std::string_view data, const std::string& partName) {
    if (data.size() < kTwoPiecesFrom) return deflatedInOnePiece(data, partName);
    // The leading piece goes to zlib on another core, the rest to libdeflate here; zlib,
    // the slower, gets the smaller share so that both end at about the same time.
    const std::string_view first =
        data.substr(0, static_cast<std::size_t>(static_cast<double>(data.size()) * kLeadingShare));
    const std::string_view rest = data.substr(first.size());
    const std::size_t firstBound = leadingPieceBound(first.size());
    DeflatedBytes out;
    // Both pieces end up here; the pages beyond what is written are never touched.
    out.buffer = std::make_unique_for_overwrite<char[]>(
        firstBound + libdeflate_deflate_compress_bound(nullptr, rest.size()));
    auto leading = std::async(std::launch::async, [&] {
        const std::size_t size = deflateLeadingPiece(first, out.buffer.get(), firstBound);
        return std::pair{size, libdeflate_crc32(0, first.data(), first.size())};
    });
    const DeflatedBytes last = deflatedInOnePiece(rest, partName);
    const auto [firstSize, firstCrc] = leading.get();
    if (firstSize == 0) throw PartError("the part " + partName + " cannot be compressed");
    std::memcpy(out.buffer.get() + firstSize, last.buffer.get(), last.compressedSize);
    out.compressedSize = firstSize + last.compressedSize;
    out.size = data.size();
    out.crc = static_cast<std::uint32_t>(
        crc32_combine(firstCrc, last.crc, static_cast<z_off_t>(last.size)));
    return out;
}

} // namespace brindlemark::spreadsheet::ooxml
