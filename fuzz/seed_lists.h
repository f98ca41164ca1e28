#pragma once
// Seeds from the lists in fuzz/seeds/ (rows copied from the number-format tests) and the
// seed tables of the text table engine.

#include <filesystem>

namespace brindlemark::fuzz {

// format_cases.txt -> one input per row, as fuzz_number_format reads it; the built-in
// format codes are added with a date-like value.
void writeNumberFormatSeeds(const std::filesystem::path& list, const std::filesystem::path& out);
// numeric_texts.txt -> one input per text.
void writeNumericTextSeeds(const std::filesystem::path& list, const std::filesystem::path& out);
// Small tables: quoting, a byte-order mark, CRLF and CR line ends, semicolons with decimal
// commas, tabs, Latin-1, ragged rows, a missing final line break.
void writeTableSeeds(const std::filesystem::path& out);

} // namespace brindlemark::fuzz
