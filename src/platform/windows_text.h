// Text at the Windows API: UTF-8 inside the tool, UTF-16 at the system.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` (UTF-8) as UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view text);

// `text` (UTF-16) as UTF-8; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace platform
