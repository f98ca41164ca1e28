#pragma once
// Large buffers (a sheet's XML, its cell index, the rewritten sheet) are tens of megabytes
// of fresh memory. Faulting that in 4 KiB pages costs the kernel about as much time as
// parsing it; asking for 2 MiB pages before the first write cuts the faults 512-fold.

#include <cstddef>

namespace brindlemark::spreadsheet::ooxml {

// Advises the kernel to back the whole 2 MiB pages inside [data, data + size) with huge
// pages. Call it after allocating and before writing. Only a hint: where the system does
// not offer huge pages, nothing changes.
void preferHugePages(const void* data, std::size_t size);

} // namespace brindlemark::spreadsheet::ooxml
