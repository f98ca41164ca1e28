#include "platform/memory_hints.h"

#include <sys/mman.h>

namespace brindlemark::platform {

void adviseHugePages(void* start, std::size_t length) {
#ifdef MADV_HUGEPAGE
    // A refusal (no support, no memory to spare) leaves ordinary pages, which still work.
    ::madvise(start, length, MADV_HUGEPAGE);
#else
    (void)start;
    (void)length;
#endif
}

} // namespace brindlemark::platform
