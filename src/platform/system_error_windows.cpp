/*
 * Turns GetLastError into a SystemError holding the system's message in UTF-8, with its closing
 * period and line break removed.
 */
#include "platform/system_error.h"
#include "platform/windows_text.h"

#include <windows.h>

namespace brindlemark::platform {

SystemError lastSystemError() {
    // The code is read first, before FormatMessageW or LocalFree could change it.
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    LocalFree(buffer);
    // The system's texts end in ".\r\n"; callers continue the sentence themselves.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    // When the system has no text for the code, the message names the number instead, as "Windows
    // error <code>".
    if (text.empty()) {
        std::string number = "Windows error ";
        number += std::to_string(code);
        return SystemError(number);
    }
    return SystemError(utf8FromWide(text));
}

} // namespace brindlemark::platform
