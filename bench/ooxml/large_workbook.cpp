#include "large_workbook.h"

#include "spreadsheet/cell_reference.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace brindlemark::bench {
namespace {

const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr int kDistinctStrings = 1000;

double numberAt(int row, int column) {
    return (row * 37 + column * 101) % 100000 / 8.0;
}

std::string sheetXml(int rows, int columns, bool withFormulas) {
    std::string xml = kDeclaration;
    xml += R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    xml += "<dimension ref=\"A1:" + spreadsheet::columnLetters(columns) + std::to_string(rows) +
           "\"/><sheetData>";
    std::vector<std::string> letters;
    for (int column = 1; column <= columns; ++column)
        letters.push_back(spreadsheet::columnLetters(column));
    for (int row = 1; row <= rows; ++row) {
        const std::string number = std::to_string(row);
        xml += "<row r=\"" + number + "\" spans=\"1:" + std::to_string(columns) + "\">";
        for (int column = 1; column <= columns; ++column) {
            const std::string reference = letters[column - 1] + number;
            if (withFormulas && isFormulaColumn(column)) {
                xml += "<c r=\"" + reference + "\"><f>A" + number + "*2</f><v>" +
                       std::to_string(numberAt(row, 1) * 2) + "</v></c>";
            } else if (column % 5 == 0) {
                xml += "<c r=\"" + reference + "\" t=\"s\"><v>" +
                       std::to_string((row * 31 + column) % kDistinctStrings) + "</v></c>";
            } else {
                const int style = column % 3; // General, "0.00", "0.0%"
                const double value = numberAt(row, column);
                xml += "<c r=\"" + reference + "\"";
                if (style != 0) xml += " s=\"" + std::to_string(style) + "\"";
                xml += "><v>" + std::to_string(value) + "</v></c>";
            }
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

std::string sharedStringsXml() {
    std::string xml = kDeclaration;
    xml += R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (int i = 0; i < kDistinctStrings; ++i)
        xml += "<si><t>sample point " + std::to_string(i) + "</t></si>";
    return xml + "</sst>";
}

} // namespace

void writeLargeWorkbook(const std::filesystem::path& path, int rows, int columns,
                        bool withFormulas) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string office =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::vector<std::pair<std::string, std::string>> parts{
        {"[Content_Types].xml",
         std::string(kDeclaration) +
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
             R"(<Default Extension="xml" ContentType="application/xml"/>)"
             R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
             R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
             R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
             R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)"},
        {"_rels/.rels",
         std::string(kDeclaration) +
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type=")" +
             office + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         std::string(kDeclaration) + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + office +
             R"("><sheets><sheet name="Log" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         std::string(kDeclaration) +
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type=")" +
             office +
             R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
             R"(<Relationship Id="rId2" Type=")" +
             office +
             R"(/styles" Target="styles.xml"/>)"
             R"(<Relationship Id="rId3" Type=")" +
             office + R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
        {"xl/styles.xml",
         std::string(kDeclaration) + "<styleSheet xmlns=\"" + main +
             R"("><numFmts count="1"><numFmt numFmtId="164" formatCode="0.0%"/></numFmts>)"
             R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="2" applyNumberFormat="1"/>)"
             R"(<xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>)"},
        {"xl/sharedStrings.xml", sharedStringsXml()},
        {"xl/worksheets/sheet1.xml", sheetXml(rows, columns, withFormulas)},
    };
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace brindlemark::bench
