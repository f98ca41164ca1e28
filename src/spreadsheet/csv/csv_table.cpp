/*
 * Parses a delimited text file into records of fields that remember their byte spans. Edited
 * fields are written back by splicing new text into those spans, so every untouched byte is kept.
 * parse() settles the encoding (UTF-8 with BOM, plain UTF-8, or else Latin1 read through the
 * Windows-1252 table), the delimiter and the line ending, then walks the bytes once.
 * withReplacedFields() builds the new bytes through splice(); when the delimiter was detected, it
 * re-runs detection on the result and quotes every replacement if the delimiter would change.
 */
#include "spreadsheet/csv/csv_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace brindlemark::spreadsheet::csv {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Code points of Windows-1252 bytes 0x80-0x9F (0 where the code page has none).
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes by range: U+00E9 is below 0x800, so it becomes 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4; any other lead, such as a stray continuation byte, is invalid.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        // Leads 0xC0 and 0xC1 could only encode values below 0x80 and are rejected; a sequence cut
        // off by the end of the text also fails.
        if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Counts a candidate delimiter on each of the first lines, outside quotes. A delimiter
// is one that appears the same number of times on every sampled line.
char detectDelimiter(std::string_view body, char fallback) {
    constexpr std::array<char, 4> kCandidates = {'\t', ';', ',', '|'};
    std::array<std::vector<int>, 4> counts;
    std::array<int, 4> current{};
    bool inQuotes = false;
    int lines = 0;
    for (std::size_t i = 0; i < body.size() && lines < 100; ++i) {
        const char c = body[i];
        // Every quote toggles the state, so a doubled quote inside a quoted field flips it twice
        // and leaves it unchanged; delimiters and line breaks between quotes are not counted.
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            for (std::size_t k = 0; k < kCandidates.size(); ++k)
                counts[k].push_back(std::exchange(current[k], 0));
            ++lines;
        } else if (!inQuotes) {
            for (std::size_t k = 0; k < kCandidates.size(); ++k)
                current[k] += c == kCandidates[k];
        }
    }
    // A last line without a line break is counted only if some candidate appears on it.
    if (lines < 100 && std::any_of(current.begin(), current.end(), [](int n) { return n > 0; })) {
        for (std::size_t k = 0; k < kCandidates.size(); ++k)
            counts[k].push_back(current[k]);
    }
    // Preference order settles ties: a semicolon table with decimal commas has both
    // characters on every line, and the semicolon is the delimiter there.
    for (std::size_t k = 0; k < kCandidates.size(); ++k) {
        const auto& perLine = counts[k];
        // The first line's count must be non-zero, so a character absent from every line never
        // qualifies.
        if (!perLine.empty() && perLine.front() > 0 &&
            std::all_of(perLine.begin(), perLine.end(),
                        [&](int n) { return n == perLine.front(); }))
            return kCandidates[k];
    }
    std::size_t best = kCandidates.size();
    long bestTotal = 0;
    for (std::size_t k = 0; k < kCandidates.size(); ++k) {
        long total = 0;
        for (int n : counts[k])
            total += n;
        // With no consistent candidate, the highest total wins, and strict > keeps the earlier
        // candidate on a tie: "a,b\nc,d,e\n" counts commas 1 and 2, for a total of 3, and returns
        // ','. With no candidate at all, the fallback is returned.
        if (total > bestTotal) {
            bestTotal = total;
            best = k;
        }
    }
    return best < kCandidates.size() ? kCandidates[best] : fallback;
}

} // namespace

std::string decodeToUtf8(std::string_view raw, TextEncoding encoding) {
    // UTF-8 input, with or without BOM, is already in the form fields are stored in and is copied
    // unchanged.
    if (encoding != TextEncoding::Latin1) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        char32_t cp = byte;
        // Each Latin1 byte maps to the code point of the same value, except 0x80-0x9F, which take
        // the table's code point where it has one; a zero entry leaves the byte's own value.
        if (byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] != 0)
            cp = kCp1252High[byte - 0x80];
        appendUtf8(out, cp);
    }
    return out;
}

std::string encodeFromUtf8(std::string_view text, TextEncoding encoding) {
    if (encoding != TextEncoding::Latin1) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = lead;
        std::size_t length = 1;
        // The code point is assembled from the lead byte's low bits and six bits per continuation
        // byte; a sequence cut short by the end of the text uses only the bytes present.
        if (lead >= 0xF0)
            cp = lead & 0x07, length = 4;
        else if (lead >= 0xE0)
            cp = lead & 0x0F, length = 3;
        else if (lead >= 0xC0)
            cp = lead & 0x1F, length = 2;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // Code points below 0x100 are written as the byte of the same value; others are looked up
        // in the table and written as 0x80 plus their index, and any code point not found becomes
        // '?'.
        if (cp < 0x100) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const auto* found = std::find(kCp1252High.begin(), kCp1252High.end(), cp);
        out.push_back(found != kCp1252High.end()
                          ? static_cast<char>(0x80 + (found - kCp1252High.begin()))
                          : '?');
    }
    return out;
}

CsvTable CsvTable::parse(std::string bytes, char fallbackDelimiter) {
    // Detecting form: fallbackDelimiter is used only when detection finds no candidate, and it is
    // remembered so withReplacedFields can re-check detection.
    return parse(std::move(bytes), fallbackDelimiter, true);
}

CsvTable CsvTable::parseWithDelimiter(std::string bytes, char delimiter) {
    // Fixed form: the delimiter is taken as given and fallbackDelimiter_ stays empty, so
    // withReplacedFields skips its detection check.
    return parse(std::move(bytes), delimiter, false);
}

CsvTable CsvTable::parse(std::string bytes, char fallbackDelimiter, bool detect) {
    CsvTable table;
    table.bytes_ = std::move(bytes);
    const std::string_view all = table.bytes_;
    std::size_t start = 0;
    // A BOM sets the encoding and is skipped before detection and parsing; without one, a single
    // invalid UTF-8 sequence anywhere makes the whole file Latin1.
    if (all.starts_with(kUtf8Bom)) {
        table.layout_.encoding = TextEncoding::Utf8WithBom;
        start = kUtf8Bom.size();
    } else if (!isValidUtf8(all)) {
        table.layout_.encoding = TextEncoding::Latin1;
    }
    const std::string_view body = all.substr(start);
    const char delimiter = detect ? detectDelimiter(body, fallbackDelimiter) : fallbackDelimiter;
    table.layout_.delimiter = delimiter;
    if (detect) table.fallbackDelimiter_ = fallbackDelimiter;
    if (const auto newline = body.find_first_of("\r\n"); newline != std::string_view::npos) {
        // The first CR, LF or CRLF in the body sets the line ending used for appended rows.
        table.layout_.lineEnding =
            body[newline] == '\r' ? (body.substr(newline, 2) == "\r\n" ? "\r\n" : "\r") : "\n";
    }
    // An empty body counts as ending with a line break, so appended rows need no separator before
    // them.
    table.layout_.endsWithLineBreak = body.empty() || body.back() == '\n' || body.back() == '\r';

    const auto encoding = table.layout_.encoding;
    std::size_t i = start;
    const std::size_t size = all.size();
    while (i < size) {
        CsvRecord record;
        while (true) {
            CsvField field;
            // begin and end are byte offsets into bytes_ that span the field as written, quotes
            // and stray characters included, so splice() replaces exactly that span.
            field.begin = i;
            std::string raw;
            if (i < size && all[i] == '"') {
                field.quoted = true;
                ++i;
                bool closed = false;
                while (i < size) {
                    if (all[i] == '"') {
                        if (i + 1 < size && all[i + 1] == '"') {
                            raw.push_back('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    raw.push_back(all[i++]);
                }
                // An unclosed quote takes everything to the end of the file into this field, line
                // breaks included.
                if (!closed) table.layout_.endsInsideQuotes = true;
                // Stray characters after the closing quote belong to the same field.
                while (i < size && all[i] != delimiter && all[i] != '\n' && all[i] != '\r')
                    raw.push_back(all[i++]);
            } else {
                while (i < size && all[i] != delimiter && all[i] != '\n' && all[i] != '\r')
                    raw.push_back(all[i++]);
            }
            field.end = i;
            field.text = decodeToUtf8(raw, encoding);
            record.fields.push_back(std::move(field));
            if (i < size && all[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        // record.end sits before the line break, which is where splice() appends extra fields to
        // this row.
        record.end = i;
        table.records_.push_back(std::move(record));
        // CR, CRLF or LF each ends one record; a final line break adds no empty record, but a
        // blank line between others becomes a record with one empty field.
        if (i < size && all[i] == '\r') {
            ++i;
            if (i < size && all[i] == '\n') ++i;
        } else if (i < size && all[i] == '\n') {
            ++i;
        }
    }
    return table;
}

std::string CsvTable::encodeField(const std::string& text, bool quoted) const {
    // Quotes are added when asked for, or when the text holds the delimiter, a quote or a line
    // break; the test runs on the UTF-8 text before encoding.
    const bool needsQuotes = quoted || text.find_first_of(std::string{layout_.delimiter} +
                                                          "\"\r\n") != std::string::npos;
    std::string encoded = encodeFromUtf8(text, layout_.encoding);
    if (!needsQuotes) return encoded;
    std::string out = "\"";
    for (const char c : encoded) {
        // Quotes inside are doubled: say "hi" becomes "say ""hi""" once the outer quotes are
        // added.
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string CsvTable::withReplacedFields(
    const std::map<std::pair<std::int32_t, std::int32_t>, std::string>& replacements) const {
    std::string out = splice(replacements, false);
    // A table read with a fixed delimiter is returned after the first splice.
    if (!fallbackDelimiter_) return out;
    // A new text may hold a character that delimits other tables ("2,5" in a table of
    // pipes); counted when the file is next read, it could make that character the
    // delimiter. Inside quotes it is not counted.
    std::string_view body = out;
    if (layout_.encoding == TextEncoding::Utf8WithBom) body.remove_prefix(kUtf8Bom.size());
    if (detectDelimiter(body, *fallbackDelimiter_) != layout_.delimiter)
        out = splice(replacements, true);
    return out;
}

std::string
CsvTable::splice(const std::map<std::pair<std::int32_t, std::int32_t>, std::string>& replacements,
                 bool quoteReplacements) const {
    // Byte ranges of the original to replace, in order: [from, to) becomes insert.
    struct Splice {
        std::size_t from;
        std::size_t to;
        std::string insert;
    };
    // The copy loop below needs the splices in ascending, non-overlapping order; the map's (row,
    // column) order, together with each record's fields lying before its end, provides it.
    std::vector<Splice> splices;
    const std::string delimiter(1, layout_.delimiter);
    using Iterator = decltype(replacements.begin());

    // Fields of one row from column `column` on; `column` is where the text starts without
    // a delimiter in front, so a gap of n columns becomes n delimiters.
    auto rowText = [&](Iterator begin, Iterator end, std::int32_t column) {
        std::string text;
        for (auto it = begin; it != end; ++it) {
            // With column 2 and a key at column 5, three delimiters come first, leaving columns 3
            // and 4 empty.
            for (; column < it->first.second; ++column)
                text += delimiter;
            text += encodeField(it->second, quoteReplacements);
        }
        return text;
    };

    const auto recordCount = static_cast<std::int32_t>(records_.size());
    std::string appended;
    std::int32_t nextRow = recordCount;
    for (auto it = replacements.begin(); it != replacements.end();) {
        const std::int32_t row = it->first.first;
        auto rowEnd = it;
        while (rowEnd != replacements.end() && rowEnd->first.first == row)
            ++rowEnd;
        if (row < recordCount) {
            const CsvRecord& record = records_[static_cast<std::size_t>(row)];
            const auto fieldCount = static_cast<std::int32_t>(record.fields.size());
            auto beyond = it;
            // Columns the record already has are replaced in place, and a field that was quoted
            // stays quoted.
            for (; beyond != rowEnd && beyond->first.second < fieldCount; ++beyond) {
                const CsvField& field =
                    record.fields[static_cast<std::size_t>(beyond->first.second)];
                splices.push_back({field.begin, field.end,
                                   encodeField(beyond->second, field.quoted || quoteReplacements)});
            }
            // The remaining keys go after the record's last field; starting rowText at fieldCount
            // - 1 puts the first gap delimiter right after that field.
            if (beyond != rowEnd)
                splices.push_back(
                    {record.end, record.end, rowText(beyond, rowEnd, fieldCount - 1)});
        } else {
            // Rows past the table's end: empty lines fill the gap, and every line ends as
            // the table's own lines do.
            for (; nextRow < row; ++nextRow)
                appended += layout_.lineEnding;
            appended += rowText(it, rowEnd, 0);
            appended += layout_.lineEnding;
            ++nextRow;
        }
        it = rowEnd;
    }

    std::string out;
    out.reserve(bytes_.size() + appended.size() + 64);
    std::size_t copied = 0;
    for (const Splice& splice : splices) {
        out.append(bytes_, copied, splice.from - copied);
        out += splice.insert;
        copied = splice.to;
    }
    out.append(bytes_, copied, std::string::npos);
    if (!appended.empty()) {
        // A file without a final line break gets one before the new rows and drops the last
        // appended one, so it still ends without a break.
        if (!layout_.endsWithLineBreak) {
            out += layout_.lineEnding;
            appended.resize(appended.size() - layout_.lineEnding.size());
        }
        out += appended;
    }
    return out;
}

} // namespace brindlemark::spreadsheet::csv
