#pragma once
// A thin streaming reader over expat for the parts that can be large (worksheets, shared
// strings). Subclasses receive element events with local names (prefixes stripped, because
// packages written by some tools use "x:c" instead of "c") and can ask for the byte
// position of the event in the part, which the worksheet index needs for splicing.

#include <cstdint>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace brindlemark::spreadsheet::ooxml {

class XmlStream {
  public:
    XmlStream();
    virtual ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Parses the whole part. Throws PartError naming partName when it is not well-formed.
    void parse(std::string_view bytes, const std::string& partName);
    // Parses the next bytes of the document; false when they are not well-formed or a
    // handler failed. For pieces of a part read apart from each other.
    bool feed(std::string_view bytes, bool last);
    // Counts event offsets as if the bytes fed so far had started at position base.
    void countOffsetsFrom(std::int64_t base) { offsetBase_ = base; }

  protected:
    // attributes: name, value, name, value, ..., nullptr (expat's layout).
    virtual void onStart(std::string_view localName, const char** attributes) = 0;
    virtual void onEnd(std::string_view localName) = 0;
    virtual void onText(std::string_view) {}

    // Byte offset of the current event's first byte in the part.
    std::uint64_t eventOffset() const;
    // Length in bytes of the current event; 0 for the end of an empty element ("<c/>").
    std::uint64_t eventLength() const;
    // Enables onText; off by default because most readers need no character data.
    void wantText(bool enabled);

    // Stops the parse; parse() then throws PartError with this message. Handlers must
    // not throw through expat's C frames, so they report faults this way.
    void fail(std::string message);

    static std::string_view attribute(const char** attributes, std::string_view localName);

  private:
    static void startHandler(void* self, const char* name, const char** attributes);
    static void endHandler(void* self, const char* name);
    static void doctypeHandler(void* self, const char* name, const char* systemId,
                               const char* publicId, int hasInternalSubset);
    static void textHandler(void* self, const char* text, int length);

    XML_ParserStruct* parser_ = nullptr;
    bool textWanted_ = false;
    std::int64_t offsetBase_ = 0;
    std::string failure_;
};

// Why a part with a document type declaration is refused, by either XML reader.
inline constexpr const char* kDoctypeRefusal =
    "has a document type declaration, which workbook parts never have; it is refused so "
    "that no entity in it is expanded";

std::string_view localName(std::string_view qualifiedName);
// The namespace prefix of the element whose start tag begins at offset ("<x:c" -> "x:").
std::string prefixAt(std::string_view bytes, std::uint64_t offset);
// The same for a name as expat hands it over, found in one pass instead of two.
std::string_view localName(const char* qualifiedName);

} // namespace brindlemark::spreadsheet::ooxml
