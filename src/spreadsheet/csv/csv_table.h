#pragma once
// A delimited text table kept as the bytes it was read from. Each field remembers where it
// sits in those bytes, so a save can replace the fields that changed and copy everything
// else (quoting, spacing, line endings, encoding) byte for byte.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlemark::spreadsheet::csv {

enum class TextEncoding { Utf8, Utf8WithBom, Latin1 };

struct CsvField {
    std::size_t begin = 0; // byte offsets of the raw field, quotes included
    std::size_t end = 0;
    bool quoted = false;
    std::string text; // unquoted and unescaped, as UTF-8
};

struct CsvRecord {
    std::vector<CsvField> fields;
    std::size_t end = 0; // offset of the line ending (or of the end of the data)
};

struct CsvLayout {
    char delimiter = ',';
    TextEncoding encoding = TextEncoding::Utf8;
    std::string lineEnding = "\n"; // the first one found, used for rows added at the end
    bool endsWithLineBreak = true;
    // The last field opens a quote the data never closes: it runs to the end of the data.
    bool endsInsideQuotes = false;
};

class CsvTable {
  public:
    // fallbackDelimiter is used when the content shows none (a one-column table).
    static CsvTable parse(std::string bytes, char fallbackDelimiter);
    // For tables whose delimiter is known beforehand (written by a program, not a person).
    static CsvTable parseWithDelimiter(std::string bytes, char delimiter);

    const CsvLayout& layout() const { return layout_; }
    const std::vector<CsvRecord>& records() const { return records_; }
    const std::string& bytes() const { return bytes_; }

    // The bytes with some fields replaced; row and column are 0-based, texts are UTF-8.
    // Cells past the end of a row or of the table are added with empty fields between.
    std::string withReplacedFields(
        const std::map<std::pair<std::int32_t, std::int32_t>, std::string>& replacements) const;

  private:
    static CsvTable parse(std::string bytes, char delimiter, bool detect);
    std::string encodeField(const std::string& text, bool quoted) const;
    std::string
    splice(const std::map<std::pair<std::int32_t, std::int32_t>, std::string>& replacements,
           bool quoteReplacements) const;

    std::string bytes_;
    // What detection falls back to when the content shows no delimiter; none when the
    // delimiter was given.
    std::optional<char> fallbackDelimiter_;
    CsvLayout layout_;
    std::vector<CsvRecord> records_;
};

// UTF-8 text to the table's encoding and back; Latin-1 bytes are read as Windows-1252.
std::string decodeToUtf8(std::string_view raw, TextEncoding encoding);
std::string encodeFromUtf8(std::string_view text, TextEncoding encoding);

} // namespace brindlemark::spreadsheet::csv
