/*
 * Opens the file through CreateFileW with read, write and delete sharing, then wraps the handle in
 * a C runtime descriptor that owns and later closes it.
 */
#include "platform/shared_reading.h"
#include "platform/system_error.h"
#include "platform/windows_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace brindlemark::platform {

SharedReadingFile::SharedReadingFile(const std::filesystem::path& file) {
    HANDLE handle = CreateFileW(apiPath(file).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw lastSystemError();
    // The descriptor owns the handle from here on; closing one closes the other.
    descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    // When wrapping fails the handle is still owned here, so it is closed before throwing.
    if (descriptor_ < 0) {
        CloseHandle(handle);
        throw SystemError("no C runtime descriptor is left for the file");
    }
}

SharedReadingFile::~SharedReadingFile() {
    if (descriptor_ >= 0) _close(descriptor_);
}

// After release the destructor does nothing; the new owner must close the descriptor.
int SharedReadingFile::release() {
    const int released = descriptor_;
    descriptor_ = -1;
    return released;
}

} // namespace brindlemark::platform
