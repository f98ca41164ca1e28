#include "shared_strings_part.h"

#include "xml_stream.h"

namespace brindlemark::spreadsheet::ooxml {
namespace {

class SharedStringsReader : public XmlStream {
  public:
    std::vector<std::string> strings;

  protected:
    void onStart(std::string_view name, const char**) override {
        if (name == "si") {
            strings.emplace_back();
            inItem_ = true;
        } else if (name == "rPh") {
            ++phoneticDepth_;
        } else if (name == "t" && inItem_ && phoneticDepth_ == 0) {
            wantText(true);
        }
    }
    void onEnd(std::string_view name) override {
        if (name == "si") {
            inItem_ = false;
        } else if (name == "rPh") {
            --phoneticDepth_;
        } else if (name == "t") {
            wantText(false);
        }
    }
    void onText(std::string_view text) override { strings.back().append(text); }

  private:
    bool inItem_ = false;
    int phoneticDepth_ = 0;
};

} // namespace

std::vector<std::string> readSharedStrings(std::string_view bytes, const std::string& partName) {
    SharedStringsReader reader;
    reader.parse(bytes, partName);
    reader.strings.shrink_to_fit();
    return std::move(reader.strings);
}

} // namespace brindlemark::spreadsheet::ooxml
