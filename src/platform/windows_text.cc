#include "platform/windows_text.h"

#include <windows.h>

namespace platform {

std::wstring to_utf16(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()),
                              nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(),
                        n);
  }
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()),
                              nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()),
                        narrow.data(), n, nullptr, nullptr);
  }
  return narrow;
}

}  // namespace platform
