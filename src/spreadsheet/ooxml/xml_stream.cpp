#include "xml_stream.h"

#include "part_error.h"

#include <algorithm>
#include <cstring>
#include <expat.h>
#include <limits>

namespace brindlemark::spreadsheet::ooxml {

std::string_view localName(std::string_view qualifiedName) {
    const auto colon = qualifiedName.rfind(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string_view localName(const char* qualifiedName) {
    const char* local = qualifiedName;
    const char* end = qualifiedName;
    for (; *end != '\0'; ++end) {
        if (*end == ':') local = end + 1;
    }
    return {local, static_cast<std::size_t>(end - local)};
}

// The namespace prefix of the element starting at offset ("<x:sheetData" -> "x:").
std::string prefixAt(std::string_view bytes, std::uint64_t offset) {
    std::size_t end = offset + 1;
    while (end < bytes.size() && bytes[end] != ' ' && bytes[end] != '>' && bytes[end] != '/' &&
           bytes[end] != '\t' && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    const std::string_view name = bytes.substr(offset + 1, end - offset - 1);
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string{} : std::string(name.substr(0, colon + 1));
}

XmlStream::XmlStream() : parser_(XML_ParserCreate(nullptr)) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlStream::startHandler, &XmlStream::endHandler);
    XML_SetStartDoctypeDeclHandler(parser_, &XmlStream::doctypeHandler);
}

// Without a handler expat skips character data cheaply, which matters for the million
// <v> texts of a large sheet.
void XmlStream::wantText(bool enabled) {
    textWanted_ = enabled;
    XML_SetCharacterDataHandler(parser_, enabled ? &XmlStream::textHandler : nullptr);
}

XmlStream::~XmlStream() {
    XML_ParserFree(parser_);
}

void XmlStream::parse(std::string_view bytes, const std::string& partName) {
    if (feed(bytes, true)) return;
    if (!failure_.empty()) throw PartError("the part " + partName + " " + failure_);
    throw PartError("the part " + partName + " is not well-formed XML (line " +
                    std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                    XML_ErrorString(XML_GetErrorCode(parser_)) + ")");
}

bool XmlStream::feed(std::string_view bytes, bool last) {
    // expat copies what it is given into its own buffer before parsing. Slices that stay
    // in the processor's cache keep that copy cheap and the buffer small, instead of a
    // second copy of a part of tens of megabytes. Positions stay counted from the start
    // of the part.
    constexpr std::size_t kSlice = std::size_t{1} << 18;
    std::size_t done = 0;
    do {
        const std::size_t length = std::min(kSlice, bytes.size() - done);
        const bool lastSlice = last && done + length == bytes.size();
        if (XML_Parse(parser_, bytes.data() + done, static_cast<int>(length), lastSlice) ==
            XML_STATUS_ERROR)
            return false;
        done += length;
    } while (done < bytes.size());
    return true;
}

std::uint64_t XmlStream::eventOffset() const {
    return static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_) + offsetBase_);
}

std::uint64_t XmlStream::eventLength() const {
    return static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser_));
}

std::string_view XmlStream::attribute(const char** attributes, std::string_view name) {
    for (const char** a = attributes; *a; a += 2) {
        if (localName(*a) == name) return a[1];
    }
    return {};
}

void XmlStream::fail(std::string message) {
    if (failure_.empty()) failure_ = std::move(message);
    XML_StopParser(parser_, XML_FALSE);
}

// The handlers catch everything: an exception must not unwind through expat.
void XmlStream::startHandler(void* self, const char* name, const char** attributes) {
    auto* stream = static_cast<XmlStream*>(self);
    try {
        stream->onStart(localName(name), attributes);
    } catch (const std::exception& error) {
        stream->fail(error.what());
    }
}

void XmlStream::endHandler(void* self, const char* name) {
    auto* stream = static_cast<XmlStream*>(self);
    try {
        stream->onEnd(localName(name));
    } catch (const std::exception& error) {
        stream->fail(error.what());
    }
}

// Workbook parts never declare a document type. One that does is refused before it can
// define entities: nothing is expanded, nothing external is ever fetched.
void XmlStream::doctypeHandler(void* self, const char*, const char*, const char*, int) {
    static_cast<XmlStream*>(self)->fail(kDoctypeRefusal);
}

void XmlStream::textHandler(void* self, const char* text, int length) {
    auto* stream = static_cast<XmlStream*>(self);
    if (!stream->textWanted_) return;
    try {
        stream->onText(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (const std::exception& error) {
        stream->fail(error.what());
    }
}

} // namespace brindlemark::spreadsheet::ooxml
