// The helpers of test_util.h that ask the file system what Windows tells
// in its own terms: where scratch folders go, an entry's file index and
// time, and a stream kept in a scratch file (the C runtime has no stream
// in memory).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/windows_text.h"
#include "test_util.h"

namespace {

// A new entry named "korvane-test-" and six random characters in the
// temporary folder, made by `make` (which says false when the name is
// taken); its path.
template <typename Make>
std::string new_scratch_name(const char* what, Make make) {
  static std::mt19937 random{std::random_device{}()};
  const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring base = std::filesystem::temp_directory_path().wstring();
  for (int tries = 0; tries < 100; ++tries) {
    std::wstring name = L"korvane-test-";
    for (int i = 0; i < 6; ++i) {
      name += wchar_t(kChars[random() % (sizeof kChars - 1)]);
    }
    std::wstring path = (std::filesystem::path(base) / name).wstring();
    if (make(path)) {
      return platform::to_utf8(path);
    }
  }
  throw std::runtime_error(std::string("cannot make a scratch ") + what);
}

}  // namespace

std::string make_scratch_folder() {
  return new_scratch_name("folder", [](const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
  });
}

EntryState entry_state(const std::string& path) {
  EntryState state{"", 0, 0};
  std::wstring name = platform::to_utf16(path);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    throw std::runtime_error("entry_state(" + path + "): error " +
                             std::to_string(GetLastError()));
  }
  // The entry itself, a link (a reparse point) not followed.
  HANDLE h = CreateFileW(
      name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
      state.inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
      // 100-nanosecond ticks.
      state.mtime_ns = ((long long)(info.ftLastWriteTime.dwHighDateTime) << 32 |
                        info.ftLastWriteTime.dwLowDateTime) *
                       100;
    }
    CloseHandle(h);
  }
  state.bytes = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? "<link>"
                : attributes & FILE_ATTRIBUTE_DIRECTORY   ? "<folder>"
                                                          : read_file(path);
  return state;
}

CapturedStream::CapturedStream() {
  path_ = new_scratch_name("file", [this](const std::wstring& path) {
    int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      return false;
    }
    stream_ = _fdopen(fd, "w+b");
    return stream_ != nullptr;
  });
}

CapturedStream::~CapturedStream() {
  std::fclose(stream_);
  DeleteFileW(platform::to_utf16(path_).c_str());
}

std::string CapturedStream::text() {
  std::fflush(stream_);
  return read_file(path_);
}
