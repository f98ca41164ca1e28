// How a table's bytes are split into fields, and how numbers are written back.

#include "spreadsheet/csv/csv_application.h"
#include "spreadsheet/csv/csv_table.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet::csv {
namespace {

// Flattens a parsed table into its field texts, one vector per record, dropping the quoted flags.
std::vector<std::vector<std::string>> texts(const CsvTable& table) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& record : table.records()) {
        rows.emplace_back();
        for (const auto& field : record.fields)
            rows.back().push_back(field.text);
    }
    return rows;
}

// The second argument is the caller's delimiter; in each case below the expected delimiter is the
// one found the same number of times on every line outside quotes, even where commas sit inside
// the numbers.
TEST(CsvLayout, DelimiterFollowsTheContent) {
    EXPECT_EQ(CsvTable::parse("a;b;c\n1;2;3\n", ',').layout().delimiter, ';');
    EXPECT_EQ(CsvTable::parse("a\tb\n1,5\t2,5\n", ',').layout().delimiter, '\t');
    EXPECT_EQ(CsvTable::parse("1,5;2,5\n3,5;4\n", ',').layout().delimiter, ';');
    EXPECT_EQ(CsvTable::parse("\"a;b\",c\n\"d;e\",f\n", '\t').layout().delimiter, ',');
    EXPECT_EQ(CsvTable::parse("a|b\nc|d\n", ',').layout().delimiter, '|');
    // One column: nothing to detect, the caller's choice stands.
    EXPECT_EQ(CsvTable::parse("12\n13\n", '\t').layout().delimiter, '\t');
}

TEST(CsvLayout, LineEndingsAndEmptyLines) {
    const auto crOnly = CsvTable::parse("1,2\r3,4\r", ',');
    EXPECT_EQ(crOnly.layout().lineEnding, "\r");
    EXPECT_EQ(texts(crOnly), (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}}));

    // The first line break sets lineEnding; each blank line becomes a record with one empty field,
    // and text that ends without a break clears endsWithLineBreak.
    const auto gaps = CsvTable::parse("1\r\n\r\n\n2", ',');
    EXPECT_EQ(gaps.layout().lineEnding, "\r\n");
    EXPECT_FALSE(gaps.layout().endsWithLineBreak);
    EXPECT_EQ(texts(gaps), (std::vector<std::vector<std::string>>{{"1"}, {""}, {""}, {"2"}}));
}

TEST(CsvLayout, QuotesAreUnescapedAndMalformedQuotesTolerated) {
    // A doubled quote inside quotes reads as one quote, a quote in an unquoted field is kept, text
    // after a closing quote joins the field, and an unterminated quote runs to the end, newline
    // included.
    const auto table = CsvTable::parse("\"a\"\"b\",\"\",x\"y\n\"open\"tail,\"unterminated\n", ',');
    EXPECT_EQ(texts(table), (std::vector<std::vector<std::string>>{
                                {"a\"b", "", "x\"y"}, {"opentail", "unterminated\n"}}));
    EXPECT_TRUE(table.records()[0].fields[0].quoted);
    EXPECT_FALSE(table.records()[0].fields[2].quoted);
}

TEST(CsvLayout, ReplacingFieldsKeepsEverythingElse) {
    const auto table = CsvTable::parse("\"1\" ,x,\"2\"\r\n", ',');
    // A stray space after a closing quote belongs to the field and is replaced with it.
    EXPECT_EQ(table.withReplacedFields({{{0, 2}, "3,5"}, {{0, 0}, "9"}}), "\"9\",x,\"3,5\"\r\n");
    // Quotes inside a replacement are doubled, and untouched fields keep their bytes, stray space
    // included.
    EXPECT_EQ(table.withReplacedFields({{{0, 1}, "a\"b"}}), "\"1\" ,\"a\"\"b\",\"2\"\r\n");
}

// A leading BOM, valid UTF-8 and a lone invalid high byte give the three encodings; decoding to
// UTF-8 and encoding back returns the same bytes, 0x80 and 0x9F included.
TEST(CsvLayout, EncodingIsDetected) {
    EXPECT_EQ(CsvTable::parse("\xEF\xBB\xBF"
                              "1\n",
                              ',')
                  .layout()
                  .encoding,
              TextEncoding::Utf8WithBom);
    EXPECT_EQ(CsvTable::parse("\xC3\xA9\n", ',').layout().encoding, TextEncoding::Utf8);
    EXPECT_EQ(CsvTable::parse("\xE9\n", ',').layout().encoding, TextEncoding::Latin1);
    EXPECT_EQ(encodeFromUtf8("\xE2\x82\xAC\xC3\xA9", TextEncoding::Latin1), "\x80\xE9");
    EXPECT_EQ(
        encodeFromUtf8(decodeToUtf8("\x80\x9F\xFF", TextEncoding::Latin1), TextEncoding::Latin1),
        "\x80\x9F\xFF");
}

// Numbers are written without grouping and with enough digits to read back the same double, using
// the locale's decimal separator; -0.0 becomes "0" and very large or tiny values take exponent
// form.
TEST(CsvLayout, NumbersAreWrittenInFullWithTheLocaleSeparator) {
    const auto us = numfmt::NumberLocale::usEnglish();
    const numfmt::NumberLocale german{",", ".", "€"};
    EXPECT_EQ(formatNumberForTable(2.54, us), "2.54");
    EXPECT_EQ(formatNumberForTable(2.54, german), "2,54");
    EXPECT_EQ(formatNumberForTable(-0.0, us), "0");
    EXPECT_EQ(formatNumberForTable(1234567.0, us), "1234567");
    EXPECT_EQ(formatNumberForTable(0.1 + 0.2, us), "0.30000000000000004");
    EXPECT_EQ(std::stod(formatNumberForTable(1.0 / 3.0, us)), 1.0 / 3.0);
    EXPECT_EQ(formatNumberForTable(1e20, us), "1e+20");
    EXPECT_EQ(formatNumberForTable(-2.5e-9, german), "-2,5e-09");
}

} // namespace
} // namespace brindlemark::spreadsheet::csv
