/*
 * Converts text between UTF-8 and UTF-16 and maps Windows error codes to errno values. Each
 * conversion calls the system twice, first to measure and then to fill a string of that size. A
 * conversion that can't be done gives an empty string, the same as empty input does.
 */
#include "platform/windows_text.h"

#include <windows.h>

#include <cerrno>
#include <climits>

namespace platform {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers lack.
constexpr unsigned long kDiskQuotaExceeded = 1295;

}  // namespace

std::wstring to_utf16(std::string_view text) {
  // The system takes the length as an int and fails on a length of 0.
  if (text.empty() || text.size() > size_t(INT_MAX)) {
    return std::wstring();
  }
  // With the length passed explicitly, no closing NUL is counted in n, so the string has exactly
  // the converted units.
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()),
                                nullptr, 0);
  if (n <= 0) {
    return std::wstring();
  }
  std::wstring wide(size_t(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(),
                        n);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty() || text.size() > size_t(INT_MAX)) {
    return std::string();
  }
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()),
                                nullptr, 0, nullptr, nullptr);
  if (n <= 0) {
    return std::string();
  }
  std::string narrow(size_t(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()),
                        narrow.data(), n, nullptr, nullptr);
  return narrow;
}

// Several codes share one errno, so callers can't tell them apart afterwards. Call it only after a
// failure: 0, Windows' success, also falls to the default and becomes EIO.
int errno_of_windows_error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    // A spent quota counts as a full disk here, so means_no_room() needs no separate case for it.
    case kDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
      return EINVAL;
    // take_room() lets EOPNOTSUPP from an allocation pass and leaves the room to the writes.
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return EOPNOTSUPP;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

}  // namespace platform
