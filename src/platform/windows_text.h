// Text at the Windows API: names and messages are UTF-8 inside the tool
// and UTF-16 where Windows takes or gives them; and the reason a call
// failed, as Windows gives it (GetLastError), in <cerrno>'s names.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16 and back.  A byte that is not UTF-8, or a lone
// surrogate, becomes U+FFFD.
std::wstring to_utf16(std::string_view text);
std::string to_utf8(std::wstring_view text);

// The errno name for a Windows error number (a DWORD): ENOENT for a
// missing file or folder, EBUSY for a sharing or lock violation, EIO for
// one without a closer name.
int errno_of_windows_error(unsigned long error);

}  // namespace platform
