#pragma once
// Hints about how memory will be used. Only hints: where the system has no such thing,
// nothing happens.

#include <cstddef>

namespace brindlemark::platform {

// Asks for [start, start + length) to be backed by huge pages; start and length are
// multiples of the huge page size (2 MiB).
void adviseHugePages(void* start, std::size_t length);

} // namespace brindlemark::platform
