#include "workbook_context.h"

namespace brindlemark::spreadsheet::ooxml {

const numfmt::NumberFormat& WorkbookContext::formatOf(std::uint32_t style) {
    if (style >= styles.size()) style = 0;
    if (styles.size() == 0) return numfmt::NumberFormat::general();
    if (formats_.size() < styles.size()) formats_.resize(styles.size());
    auto& format = formats_[style];
    if (!format) {
        format = std::make_unique<numfmt::NumberFormat>(
            numfmt::NumberFormat::compile(styles.style(style).formatCode));
    }
    return *format;
}

} // namespace brindlemark::spreadsheet::ooxml
