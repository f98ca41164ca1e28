#include "platform/memory_hints.h"

namespace brindlemark::platform {

// Windows gives large pages only to allocations made for them (VirtualAlloc with
// MEM_LARGE_PAGES, which needs a privilege users lack); ordinary memory cannot be advised.
void adviseHugePages(void*, std::size_t) {}

} // namespace brindlemark::platform
