#include "xlsx_writer.h"

#include "spreadsheet/cell_reference.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <zip.h>

namespace brindlemark::samples {
namespace {

std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string number(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

// Style 0 is the default, style 1 the short date format (built-in number format 14).
constexpr const char* kDateStyle = "1";

std::string cellXml(const Cell& cell, const std::string& reference) {
    const std::string open = "<c r=\"" + reference + "\"";
    struct Visitor {
        const std::string& open;
        std::string operator()(const Empty&) const { return {}; }
        std::string operator()(const Number& n) const {
            return open + "><v>" + number(n.value) + "</v></c>";
        }
        std::string operator()(const Text& t) const {
            return open + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escapeXml(t.value) +
                   "</t></is></c>";
        }
        std::string operator()(const Date& d) const {
            return open + " s=\"" + kDateStyle + "\"><v>" + number(d.serial) + "</v></c>";
        }
        std::string operator()(const Formula& f) const {
            return open + "><f>" + escapeXml(f.expression) + "</f><v>" + number(f.cachedValue) +
                   "</v></c>";
        }
    };
    return std::visit(Visitor{open}, cell);
}

std::string sheetXml(const Sheet& sheet, bool active) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetViews><sheetView workbookViewId=\"0\"";
    xml += active ? " tabSelected=\"1\"/>" : "/>";
    xml += "</sheetViews><sheetData>";
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const std::string rowNumber = std::to_string(r + 1);
        xml += "<row r=\"" + rowNumber + "\">";
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c)
            xml +=
                cellXml(sheet.rows[r][c],
                        spreadsheet::columnLetters(static_cast<std::int32_t>(c + 1)) + rowNumber);
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

std::string workbookXml(const WorkbookContent& content) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView activeTab=\"" +
        std::to_string(content.activeSheet) + "\"/></bookViews><sheets>";
    for (std::size_t i = 0; i < content.sheets.size(); ++i)
        xml += "<sheet name=\"" + escapeXml(content.sheets[i].name) + "\" sheetId=\"" +
               std::to_string(i + 1) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    return xml + "</sheets><calcPr fullCalcOnLoad=\"1\"/></workbook>";
}

std::string workbookRelsXml(const WorkbookContent& content) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < content.sheets.size(); ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i + 1) +
               "\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "worksheet\" "
               "Target=\"worksheets/sheet" +
               std::to_string(i + 1) + ".xml\"/>";
    xml += "<Relationship Id=\"rIdStyles\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
           "Target=\"styles.xml\"/>";
    return xml + "</Relationships>";
}

std::string contentTypesXml(const WorkbookContent& content) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (std::size_t i = 0; i < content.sheets.size(); ++i)
        xml += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
               ".xml\" "
               "ContentType=\"application/"
               "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    return xml + "</Types>";
}

constexpr const char* kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

constexpr const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

class Archive {
  public:
    explicit Archive(const std::filesystem::path& path) : path_(path) {
        int error = 0;
        archive_.reset(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
        if (!archive_) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            const std::string reason = zip_error_strerror(&details);
            zip_error_fini(&details);
            fail(reason);
        }
    }

    void add(const std::string& name, std::string content) {
        contents_.push_back(std::make_unique<std::string>(std::move(content)));
        const std::string& data = *contents_.back();
        zip_source_t* source = zip_source_buffer(archive_.get(), data.data(), data.size(), 0);
        if (!source || zip_file_add(archive_.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            fail(zip_strerror(archive_.get()));
        }
    }

    // The buffers must outlive zip_close, which reads them.
    void close() {
        if (zip_close(archive_.get()) < 0) fail(zip_strerror(archive_.get()));
        archive_.release();
    }

  private:
    [[noreturn]] void fail(const std::string& reason) const {
        throw std::runtime_error("Cannot write the sample workbook \"" + path_.string() +
                                 "\": " + reason);
    }

    std::filesystem::path path_;
    std::unique_ptr<zip_t, ArchiveCloser> archive_;
    std::vector<std::unique_ptr<std::string>> contents_;
};

} // namespace

void writeXlsx(const std::filesystem::path& path, const WorkbookContent& content) {
    Archive archive(path);
    archive.add("[Content_Types].xml", contentTypesXml(content));
    archive.add("_rels/.rels", kPackageRels);
    archive.add("xl/workbook.xml", workbookXml(content));
    archive.add("xl/_rels/workbook.xml.rels", workbookRelsXml(content));
    archive.add("xl/styles.xml", kStyles);
    for (std::size_t i = 0; i < content.sheets.size(); ++i)
        archive.add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                    sheetXml(content.sheets[i], i == content.activeSheet));
    archive.close();
}

} // namespace brindlemark::samples
