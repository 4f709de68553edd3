// The Env on Windows.  A Folder's handle is the number of an entry the Env
// holds: its whole name as the wide API takes it past MAX_PATH ("\\?\C:\..."
// or "\\?\UNC\server\share\..."), and a handle on it that lets others read
// and write it but not move or delete it while it is held.  A file number
// is the number of a handle the Env holds.  Names of entries are joined to
// their folder's name with '\'; a name given with the working folder may be
// relative to it or whole.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/temp_name.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

// The most a single ReadFile or WriteFile is asked for.
constexpr DWORD kMostPerCall = DWORD(1) << 30;

// File numbers start here, so that none looks like a standard stream.
constexpr int kFirstFile = 3;

int fail(DWORD error) {
  errno = errno_of_windows_error(error);
  return -1;
}

int fail_last() { return fail(::GetLastError()); }

bool starts_with(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The name the wide API takes past MAX_PATH for a whole name.  A name of
// the device space ("\\.\NUL") or one with the prefix already stays.
std::wstring long_form(const std::wstring& full) {
  if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\")) {
    return full;
  }
  if (starts_with(full, L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// The whole name of `name`, from the working folder, "." and ".." taken
// out by name.
int full_name(const std::wstring& name, std::wstring* full) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  DWORD size = MAX_PATH;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::wstring buf(size, L'\0');
    DWORD n = ::GetFullPathNameW(name.c_str(), size, buf.data(), nullptr);
    if (n == 0) {
      return fail_last();
    }
    if (n < size) {
      buf.resize(n);
      *full = std::move(buf);
      return 0;
    }
    size = n + 1;  // the size it needs, with the final L'\0'
  }
  errno = ENAMETOOLONG;
  return -1;
}

// Where a read or a write of a synchronous handle starts.
OVERLAPPED overlapped_at(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = DWORD(offset & 0xFFFFFFFFu);
  at.OffsetHigh = DWORD(offset >> 32);
  return at;
}

bool is_symbolic_link(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag,
                                      sizeof tag)) {
    return false;
  }
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
          tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

// The status of an open handle.  A symbolic link or a junction the handle
// stands on itself (opened without following) is a link; another reparse
// point (a deduplicated or cloud file) is the file it shows.
int status_of(HANDLE h, FileStatus* status) {
  *status = FileStatus();
  DWORD type = ::GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
      return fail_last();
    }
    status->kind = EntryKind::kOther;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) {
    return fail_last();
  }
  status->id.volume = info.dwVolumeSerialNumber;
  status->id.index =
      (uint64_t(info.nFileIndexHigh) << 32) | uint64_t(info.nFileIndexLow);
  status->size =
      (uint64_t(info.nFileSizeHigh) << 32) | uint64_t(info.nFileSizeLow);
  status->attributes = info.dwFileAttributes;
  status->links = info.nNumberOfLinks;
  uint64_t written = (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     uint64_t(info.ftLastWriteTime.dwLowDateTime);
  status->modified = int64_t(written);
  // From 100-nanosecond steps since 1601 to seconds since 1970.
  status->modified_seconds = int64_t(written / 10000000) - 11644473600LL;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      is_symbolic_link(h)) {
    status->kind = EntryKind::kLink;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status->kind = EntryKind::kFolder;
  } else {
    status->kind = EntryKind::kRegular;
  }
  return 0;
}

// Opens an entry as it is, a final link not followed: to read it where it
// may be read, else only to read its attributes (a file another program
// holds without sharing, or one this user may not read).  Others may read
// and write it meanwhile, but not move or delete it.
HANDLE open_as_entry(const std::wstring& path) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                           share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share, nullptr,
                        OPEN_EXISTING, flags, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
      ::SetLastError(error);
    }
  }
  return h;
}

uint16_t u16_at(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32_at(const unsigned char* p) {
  return uint32_t(u16_at(p)) | uint32_t(u16_at(p + 2)) << 16;
}

// The name a symbolic link's or a junction's reparse data leads to.
int link_target(HANDLE h, std::string* target) {
  std::vector<unsigned char> buf(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!::DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buf.data(),
                         DWORD(buf.size()), &got, nullptr)) {
    return fail_last();
  }
  // The tag, the data's length and a reserved word; then the offsets and
  // lengths, in bytes, of the name substituted and of the name printed;
  // a symbolic link has a word of flags more before the names.
  if (got < 16) {
    errno = EINVAL;
    return -1;
  }
  uint32_t tag = u32_at(buf.data());
  size_t names_at = 16;
  if (tag == IO_REPARSE_TAG_SYMLINK) {
    names_at = 20;
  } else if (tag != IO_REPARSE_TAG_MOUNT_POINT) {
    errno = EINVAL;
    return -1;
  }
  size_t substitute_offset = u16_at(&buf[8]);
  size_t substitute_length = u16_at(&buf[10]);
  size_t print_offset = u16_at(&buf[12]);
  size_t print_length = u16_at(&buf[14]);
  size_t offset = print_length != 0 ? print_offset : substitute_offset;
  size_t length = print_length != 0 ? print_length : substitute_length;
  if (names_at + offset + length > got) {
    errno = EINVAL;
    return -1;
  }
  std::wstring name;
  for (size_t i = 0; i + 1 < length; i += 2) {
    name += wchar_t(u16_at(&buf[names_at + offset + i]));
  }
  // The system's own form, "\??\C:\x" or a mount point's
  // "\??\Volume{...}\", is the wide API's "\\?\C:\x" or
  // "\\?\Volume{...}\".
  if (print_length == 0 && starts_with(name, L"\\??\\")) {
    name[1] = L'\\';
  }
  *target = to_utf8(name);
  return 0;
}

class WindowsEnv : public Env {
 public:
  ~WindowsEnv() override {
    for (const Held& held : entries_) {
      if (held.handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(held.handle);
      }
    }
    for (HANDLE h : files_) {
      if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
      }
    }
  }

  int open_entry(Folder at, const char* name, Folder* entry,
                 FileStatus* status) override {
    std::wstring path;
    if (path_of(at, name, &path) != 0) {
      return -1;
    }
    HANDLE h = open_as_entry(path);
    if (h == INVALID_HANDLE_VALUE) {
      return fail_last();
    }
    if (status_of(h, status) != 0) {
      int error = errno;
      ::CloseHandle(h);
      errno = error;
      return -1;
    }
    entry->handle = keep_entry(std::move(path), h);
    return 0;
  }
  int open_root(Folder* root, FileStatus* status) override {
    return open_entry(Folder(), "\\", root, status);
  }
  int close_entry(Folder entry) override {
    if (entry.is_working_folder()) {
      return 0;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = size_t(entry.handle);
    if (entry.handle < 0 || i >= entries_.size() ||
        entries_[i].handle == INVALID_HANDLE_VALUE) {
      errno = EBADF;
      return -1;
    }
    BOOL closed = ::CloseHandle(entries_[i].handle);
    entries_[i] = Held();
    return closed ? 0 : fail_last();
  }
  int read_link(Folder link, std::string* target) override {
    if (link.is_working_folder()) {
      errno = EINVAL;
      return -1;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = size_t(link.handle);
    if (link.handle < 0 || i >= entries_.size() ||
        entries_[i].handle == INVALID_HANDLE_VALUE) {
      errno = EBADF;
      return -1;
    }
    return link_target(entries_[i].handle, target);
  }
  int list_folder(Folder at, std::vector<std::string>* names) override {
    std::wstring path;
    if (path_of(at, ".", &path) != 0) {
      return -1;
    }
    std::wstring pattern = path;
    if (pattern.back() != L'\\') {
      pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    names->clear();
    if (find == INVALID_HANDLE_VALUE) {
      // A drive's root has no "." to find: an empty folder.
      return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : fail_last();
    }
    do {
      std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") {
        names->push_back(to_utf8(name));
      }
    } while (::FindNextFileW(find, &found));
    DWORD error = ::GetLastError();
    ::FindClose(find);
    return error == ERROR_NO_MORE_FILES ? 0 : fail(error);
  }
  int sync_folder(Folder) override { return 0; }
  int free_space(Folder at, FreeSpace* space) override {
    if (at.is_working_folder()) {
      Folder here;
      FileStatus here_status;
      if (open_entry(Folder(), ".", &here, &here_status) != 0) {
        return -1;
      }
      int r = free_space(here, space);
      int error = errno;
      close_entry(here);
      errno = error;
      return r;
    }
    std::wstring path;
    HANDLE h = INVALID_HANDLE_VALUE;
    if (held(at, &path, &h) != 0) {
      return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) {
      return fail_last();
    }
    if (path.back() != L'\\') {
      path += L'\\';
    }
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) {
      return fail_last();
    }
    space->file_system = info.dwVolumeSerialNumber;
    space->available = available.QuadPart;
    return 0;
  }
  // Windows tells whether a folder takes new files only by trying (its
  // access lists), so "." is always allowed here and a refusal comes from
  // making the file itself; a file is refused when it is read-only.
  int access_list(Folder, std::string* bytes) override {
    // Windows keeps its own kind of list, which the walk does not read.
    bytes->clear();
    return 0;
  }
  int may_write(Folder at, const char* name) override {
    if (std::strcmp(name, ".") == 0) {
      return 0;
    }
    std::wstring path;
    if (path_of(at, name, &path) != 0) {
      return -1;
    }
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return fail_last();
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = EACCES;
      return -1;
    }
    return 0;
  }
  int rename(Folder from_at, const char* from, Folder to_at, const char* to,
             bool replace) override {
    std::wstring from_path;
    std::wstring to_path;
    if (path_of(from_at, from, &from_path) != 0 ||
        path_of(to_at, to, &to_path) != 0) {
      return -1;
    }
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (replace) {
      flags |= MOVEFILE_REPLACE_EXISTING;
    }
    if (!::MoveFileExW(from_path.c_str(), to_path.c_str(), flags)) {
      return fail_last();
    }
    return 0;
  }
  int unlink(Folder at, const char* name) override {
    std::wstring path;
    if (path_of(at, name, &path) != 0) {
      return -1;
    }
    return ::DeleteFileW(path.c_str()) ? 0 : fail_last();
  }

  // Opening for writing locks: others may read the file meanwhile, nobody
  // may write it.  Opened for reading, it is shared with everybody until
  // lock() takes a shared lock.  Deleting and renaming stay open to others,
  // as on POSIX, so that a run may remove a temporary file it holds.  A
  // final link is followed, as the place lookup leaves links to the
  // system.  A folder opens for reading, to be told a folder by its status,
  // and is EISDIR for writing.
  int open(Folder at, const char* name, OpenFor mode) override {
    std::wstring path;
    if (path_of(at, name, &path) != 0) {
      return -1;
    }
    DWORD access = GENERIC_READ;
    if (mode == OpenFor::kReadingAndWriting) {
      access |= GENERIC_WRITE;
    }
    DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    if (mode == OpenFor::kReading) {
      share |= FILE_SHARE_WRITE;
    }
    HANDLE h = ::CreateFileW(path.c_str(), access, share, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      DWORD attributes = ::GetFileAttributesW(path.c_str());
      if (error != ERROR_ACCESS_DENIED ||
          attributes == INVALID_FILE_ATTRIBUTES ||
          !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return fail(error);
      }
      if (mode == OpenFor::kReadingAndWriting) {
        errno = EISDIR;
        return -1;
      }
      h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        return fail_last();
      }
    }
    return keep_file(h);
  }
  // Nobody else may open it while it is written, so another run's cleanup
  // passes it by; only deleting is shared, so that this run can remove it.
  int make_temp(Folder at, std::string* name) override {
    if (!is_temp_template(*name)) {
      errno = EINVAL;
      return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string tried = filled_temp_name(*name);
      std::wstring path;
      if (path_of(at, tried.c_str(), &path) != 0) {
        return -1;
      }
      HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        *name = tried;
        return keep_file(h);
      }
      DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        return fail(error);
      }
    }
    errno = EEXIST;
    return -1;
  }
  // Held for deleting, sharing nothing: a program that has the file open
  // in any way, sharing its deletion or not (the board, a tosser, an
  // editor, a backup program), is found, and none can open it afterwards,
  // so that the rename cannot fail on its account.  A file this run reads
  // itself meanwhile (a backup) shares reading and deleting: a program
  // that has it open without sharing its deletion, or for writing, is
  // found then.
  int hold(Folder at, const char* name, bool share_reading) override {
    std::wstring path;
    if (path_of(at, name, &path) != 0) {
      return -1;
    }
    DWORD share = share_reading ? FILE_SHARE_READ | FILE_SHARE_DELETE : 0;
    HANDLE h = ::CreateFileW(
        path.c_str(), DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES, share,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      return fail_last();
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) {
      DWORD error = ::GetLastError();
      ::CloseHandle(h);
      return fail(error);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      ::CloseHandle(h);
      errno = EACCES;
      return -1;
    }
    return keep_file(h);
  }
  int close(int fd) override {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = size_t(fd - kFirstFile);
    if (fd < kFirstFile || i >= files_.size() ||
        files_[i] == INVALID_HANDLE_VALUE) {
      errno = EBADF;
      return -1;
    }
    BOOL closed = ::CloseHandle(files_[i]);
    files_[i] = INVALID_HANDLE_VALUE;
    return closed ? 0 : fail_last();
  }
  int status(int fd, FileStatus* status) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return -1;
    }
    return status_of(h, status);
  }
  // An exclusive lock is the open for writing itself.  A shared one opens
  // the file again, for reading, with writing denied to others, and keeps
  // that: a program that has it open for writing is a sharing violation.
  int lock(int fd, bool exclusive, bool) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return -1;
    }
    if (exclusive) {
      return 0;
    }
    HANDLE again =
        ::ReOpenFile(h, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (again == INVALID_HANDLE_VALUE) {
      return fail_last();
    }
    std::lock_guard<std::mutex> guard(mutex_);
    files_[size_t(fd - kFirstFile)] = again;
    ::CloseHandle(h);
    return 0;
  }
  int64_t read_at(int fd, void* buf, size_t n, uint64_t offset) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return -1;
    }
    OVERLAPPED at = overlapped_at(offset);
    DWORD got = 0;
    DWORD want = n < kMostPerCall ? DWORD(n) : kMostPerCall;
    if (!::ReadFile(h, buf, want, &got, &at)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
        return 0;
      }
      return fail(error);
    }
    return int64_t(got);
  }
  int64_t write_at(int fd, const void* buf, size_t n,
                   uint64_t offset) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return -1;
    }
    OVERLAPPED at = overlapped_at(offset);
    DWORD done = 0;
    DWORD want = n < kMostPerCall ? DWORD(n) : kMostPerCall;
    if (!::WriteFile(h, buf, want, &done, &at)) {
      // An open file refuses a write only when it was not opened for
      // writing: a descriptor not open for writing, as POSIX says it.
      if (::GetLastError() == ERROR_ACCESS_DENIED) {
        errno = EBADF;
        return -1;
      }
      return fail_last();
    }
    return int64_t(done);
  }
  int sync(int fd) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return -1;
    }
    return ::FlushFileBuffers(h) ? 0 : fail_last();
  }
  void start_writeback(int, uint64_t, uint64_t) override {}
  // Setting the end of file: the space is then the file's on most file
  // systems (Wine answers FileAllocationInfo with error 120).  A file
  // longer already stays as it is.
  int allocate(int fd, uint64_t length) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return errno;
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(h, &size)) {
      return errno_of_windows_error(::GetLastError());
    }
    if (uint64_t(size.QuadPart) >= length) {
      return 0;
    }
    return set_end(h, length) ? 0 : errno_of_windows_error(::GetLastError());
  }
  int set_length(int fd, uint64_t length) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return -1;
    }
    return set_end(h, length) ? 0 : fail_last();
  }
  // Files have no owners here.
  int take_owner(int, const FileStatus&) override { return 0; }
  // A file that replaces another keeps its hidden, system and archive
  // attributes; never its read-only one, which would stop the next run.
  // Without `like`, the new file keeps what its folder gave it.
  int take_permissions(int fd, const FileStatus* like) override {
    HANDLE h = file(fd);
    if (h == INVALID_HANDLE_VALUE) {
      return -1;
    }
    if (!like) {
      return 0;
    }
    FILE_BASIC_INFO basic = {};  // times of 0: left as they are
    basic.FileAttributes =
        like->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE);
    if (basic.FileAttributes == 0) {
      basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    if (!::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) {
      return fail_last();
    }
    return 0;
  }

  RunUser run_user() override { return RunUser(); }
  int working_folder(std::string* path) override {
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    for (int attempt = 0; attempt < 4 && size != 0; ++attempt) {
      std::wstring buf(size, L'\0');
      DWORD n = ::GetCurrentDirectoryW(size, buf.data());
      if (n == 0) {
        break;
      }
      if (n < size) {
        buf.resize(n);
        *path = to_utf8(buf);
        return 0;
      }
      size = n;
    }
    return fail_last();
  }
  int full_path(const std::string& typed, std::string* full) override {
    std::wstring wide;
    if (full_name(to_utf16(typed), &wide) != 0) {
      return -1;
    }
    *full = to_utf8(wide);
    return 0;
  }
  std::string user_name(uint32_t uid) override { return std::to_string(uid); }
  std::string group_name(uint32_t gid) override { return std::to_string(gid); }
  uint64_t file_size_limit() override { return UINT64_MAX; }
  bool names_in_any_case() override { return true; }

 private:
  struct Held {
    std::wstring path;
    HANDLE handle = INVALID_HANDLE_VALUE;
  };

  static bool set_end(HANDLE h, uint64_t length) {
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = LONGLONG(length);
    return ::SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end);
  }

  intptr_t keep_entry(std::wstring path, HANDLE h) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].handle == INVALID_HANDLE_VALUE) {
        entries_[i] = Held{std::move(path), h};
        return intptr_t(i);
      }
    }
    entries_.push_back(Held{std::move(path), h});
    return intptr_t(entries_.size() - 1);
  }

  int keep_file(HANDLE h) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < files_.size(); ++i) {
      if (files_[i] == INVALID_HANDLE_VALUE) {
        files_[i] = h;
        return kFirstFile + int(i);
      }
    }
    files_.push_back(h);
    return kFirstFile + int(files_.size() - 1);
  }

  HANDLE file(int fd) {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = size_t(fd - kFirstFile);
    if (fd < kFirstFile || i >= files_.size() ||
        files_[i] == INVALID_HANDLE_VALUE) {
      errno = EBADF;
      return INVALID_HANDLE_VALUE;
    }
    return files_[i];
  }

  int held(Folder at, std::wstring* path, HANDLE* h) {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = size_t(at.handle);
    if (at.handle < 0 || i >= entries_.size() ||
        entries_[i].handle == INVALID_HANDLE_VALUE) {
      errno = EBADF;
      return -1;
    }
    *path = entries_[i].path;
    *h = entries_[i].handle;
    return 0;
  }

  // The whole name of entry `name` of `at`, as the wide API takes it: the
  // folder's own for "." or "".  The place lookup names no "..", which a
  // held folder has no sound answer for.
  int path_of(Folder at, const char* name, std::wstring* path) {
    std::wstring wide = to_utf16(name);
    if (at.is_working_folder()) {
      std::wstring full;
      if (full_name(wide.empty() ? std::wstring(L".") : wide, &full) != 0) {
        return -1;
      }
      *path = long_form(full);
      return 0;
    }
    HANDLE h;
    if (held(at, path, &h) != 0) {
      return -1;
    }
    if (wide.empty() || wide == L".") {
      return 0;
    }
    if (wide == L"..") {
      errno = EINVAL;
      return -1;
    }
    if (path->back() != L'\\') {
      *path += L'\\';
    }
    *path += wide;
    return 0;
  }

  std::mutex mutex_;
  std::vector<Held> entries_;
  std::vector<HANDLE> files_;
};

}  // namespace

Env& system_env() {
  static WindowsEnv env;
  return env;
}

}  // namespace platform
