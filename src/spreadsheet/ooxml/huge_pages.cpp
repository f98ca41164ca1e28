#include "huge_pages.h"

#include "platform/memory_hints.h"

#include <cstdint>

namespace brindlemark::spreadsheet::ooxml {

void preferHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last <= first) return; // no whole huge page inside: nothing to gain
    platform::adviseHugePages(reinterpret_cast<void*>(first), last - first);
}

} // namespace brindlemark::spreadsheet::ooxml
