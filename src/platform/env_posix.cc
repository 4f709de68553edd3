#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <linux/capability.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>

#include "platform/env.h"
#include "platform/temp_name.h"

namespace platform {
namespace {

// The default Folder's -1 is no valid descriptor for the *at() calls; AT_FDCWD is what makes them
// start from the working folder.
int fd_of(Folder f) { return f.is_working_folder() ? AT_FDCWD : int(f.handle); }

// A folder opened to be read or synced: a walk holds it with O_PATH, which
// allows neither.
int open_readable(Folder f) {
  return ::openat(fd_of(f), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileStatus status_of(const struct stat& st) {
  FileStatus s;
  if (S_ISREG(st.st_mode)) {
    s.kind = EntryKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    s.kind = EntryKind::kFolder;
  } else if (S_ISLNK(st.st_mode)) {
    s.kind = EntryKind::kLink;
  } else {
    s.kind = EntryKind::kOther;
  }
  s.id = FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  s.size = uint64_t(st.st_size);
  s.owner = uint32_t(st.st_uid);
  s.group = uint32_t(st.st_gid);
  s.permissions = uint32_t(st.st_mode & 07777);
  s.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.links = uint64_t(st.st_nlink);
  s.modified_seconds = int64_t(st.st_mtime);
  return s;
}

// The kernel's pseudo-file systems, by the magic number statfs() gives as
// their type (<linux/magic.h>, and the kernel's own sources for those it
// leaves out): their regular files are views of the system, or its
// controls, and no file of anybody's.
struct PseudoFileSystem {
  uint32_t magic;
  const char* name;
};
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {0x9fa0, "proc"},          {0x62656572, "sysfs"},
    {0x0027e0eb, "cgroup"},    {0x63677270, "cgroup2"},
    {0x64626720, "debugfs"},   {0x74726163, "tracefs"},
    {0xde5e81e4, "efivarfs"},  {0x19800202, "mqueue"},
    {0x62656570, "configfs"},  {0x73636673, "securityfs"},
    {0xcafe4a11, "bpf"},       {0x6165676c, "pstore"},
    {0xf97cff8c, "selinuxfs"}, {0x42494e4d, "binfmt_misc"},
    {0x65735543, "fusectl"},   {0x6e736673, "nsfs"},
};

// Whether statfs()'s type `f_type` is one of them.  The type is a word of
// the system's own width and signedness; the numbers are 32 bits.
bool is_pseudo_file_system(uint64_t f_type) {
  for (const PseudoFileSystem& fs : kPseudoFileSystems) {
    if (uint32_t(f_type) == fs.magic) {
      return true;
    }
  }
  return false;
}

// The status of the open `fd`.  A regular file of a pseudo-file system is
// of another kind.
int status_of_fd(int fd, FileStatus* status) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    return -1;
  }
  *status = status_of(st);
  if (status->kind == EntryKind::kRegular) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) {
      return -1;
    }
    if (is_pseudo_file_system(uint64_t(fs.f_type))) {
      status->kind = EntryKind::kOther;
    }
  }
  return 0;
}

// The process's effective capabilities, into `user`: any of them makes it
// privileged, CAP_CHOWN and CAP_FOWNER together let it give files away.
// Where they cannot be read, the superuser has them all, and others none.
void take_capabilities(RunUser* user) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  bool root = user->uid == 0;
  if (::syscall(SYS_capget, &header, data) != 0) {
    user->privileged = root;
    user->gives_files_away = root;
    return;
  }
  // CAP_CHOWN and CAP_FOWNER are in the first word.
  uint32_t gives = (uint32_t(1) << CAP_CHOWN) | (uint32_t(1) << CAP_FOWNER);
  user->privileged = root || data[0].effective != 0 || data[1].effective != 0;
  user->gives_files_away = (data[0].effective & gives) == gives;
}

class PosixEnv : public Env {
 public:
  int open_entry(Folder at, const char* name, Folder* entry,
                 FileStatus* status) override {
    int fd = ::openat(fd_of(at), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      return -1;
    }
    if (status_of_fd(fd, status) != 0) {
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    entry->handle = fd;
    return 0;
  }
  int open_root(Folder* root, FileStatus* status) override {
    // Up from the working folder until a folder is its own parent: an
    // emulator that serves "/" from a folder of its own (qemu-user's -L)
    // still leads ".." to the real root.  Where the way up is closed (a
    // folder above the working one that the run's user may not enter),
    // the root the system gives the process, which the emulator leaves
    // alone, and only then "/".
    int fd = ::openat(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || status_of_fd(fd, status) != 0) {
      if (fd >= 0) {
        ::close(fd);
      }
      return open_given_root(root, status);
    }
    for (int depth = 0; depth < 4096; ++depth) {
      FileStatus up_status;
      int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up < 0 || status_of_fd(up, &up_status) != 0) {
        if (up >= 0) {
          ::close(up);
        }
        break;
      }
      if (up_status.id == status->id) {
        ::close(up);
        root->handle = fd;
        return 0;
      }
      ::close(fd);
      fd = up;
      *status = up_status;
    }
    ::close(fd);
    return open_given_root(root, status);
  }
  int open_given_root(Folder* root, FileStatus* status) {
    int fd =
        ::openat(AT_FDCWD, "/proc/self/root", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && status_of_fd(fd, status) == 0) {
      root->handle = fd;
      return 0;
    }
    if (fd >= 0) {
      ::close(fd);
    }
    return open_entry(Folder(), "/", root, status);
  }
  int close_entry(Folder entry) override {
    return entry.is_working_folder() ? 0 : ::close(int(entry.handle));
  }
  int read_link(Folder link, std::string* target) override {
    char buf[PATH_MAX];
    ssize_t n = ::readlinkat(fd_of(link), "", buf, sizeof buf);
    if (n < 0) {
      return -1;
    }
    if (size_t(n) == sizeof buf) {
      errno = ENAMETOOLONG;
      return -1;
    }
    target->assign(buf, size_t(n));
    return 0;
  }
  int list_folder(Folder at, std::vector<std::string>* names) override {
    int fd = open_readable(at);
    if (fd < 0) {
      return -1;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    names->clear();
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 &&
          std::strcmp(entry->d_name, "..") != 0) {
        names->push_back(entry->d_name);
      }
    }
    ::closedir(dir);
    return 0;
  }
  int sync_folder(Folder at) override {
    int fd = open_readable(at);
    if (fd < 0) {
      return -1;
    }
    int r = ::fsync(fd);
    int err = errno;
    ::close(fd);
    errno = err;
    return r;
  }
  int free_space(Folder at, FreeSpace* space) override {
    struct statvfs fs;
    int r = at.is_working_folder() ? ::statvfs(".", &fs)
                                   : ::fstatvfs(int(at.handle), &fs);
    if (r != 0) {
      return -1;
    }
    space->file_system = uint64_t(fs.f_fsid);
    space->available = uint64_t(fs.f_bavail) * fs.f_frsize;
    return 0;
  }
  int access_list(Folder at, std::string* bytes) override {
    bytes->clear();
    // A folder held with O_PATH has no attributes to read.
    int fd = open_readable(at);
    if (fd < 0) {
      return -1;
    }
    const char kName[] = "system.posix_acl_access";
    for (;;) {
      ssize_t size = ::fgetxattr(fd, kName, nullptr, 0);
      if (size > 0) {
        bytes->resize(size_t(size));
        ssize_t got = ::fgetxattr(fd, kName, bytes->data(), bytes->size());
        if (got < 0 && errno == ERANGE) {
          continue;  // it grew meanwhile
        }
        size = got;
      }
      int err = errno;
      ::close(fd);
      if (size >= 0) {
        bytes->resize(size_t(size));
        return 0;
      }
      bytes->clear();
      // No list, or a file system that keeps none: the bits say it all.
      if (err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP) {
        return 0;
      }
      errno = err;
      return -1;
    }
  }
  int may_write(Folder at, const char* name) override {
    int mode = std::strcmp(name, ".") == 0 ? W_OK | X_OK : W_OK;
    return ::faccessat(fd_of(at), name, mode, AT_EACCESS);
  }
  int rename(Folder from_at, const char* from, Folder to_at, const char* to,
             bool replace) override {
    if (replace) {
      return ::renameat(fd_of(from_at), from, fd_of(to_at), to);
    }
    return int(::syscall(SYS_renameat2, fd_of(from_at), from, fd_of(to_at), to,
                         1 /* RENAME_NOREPLACE */));
  }
  int unlink(Folder at, const char* name) override {
    return ::unlinkat(fd_of(at), name, 0);
  }

  int open(Folder at, const char* name, OpenFor mode) override {
    int flags = (mode == OpenFor::kReadingAndWriting ? O_RDWR : O_RDONLY) |
                O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(fd_of(at), name, flags);
    if (fd < 0) {
      return -1;
    }
    // Blocking again: the caller reads only a regular file, and a FIFO or
    // a device was not waited on to open it.
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) {
      ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    return fd;
  }
  int make_temp(Folder at, std::string* name) override {
    if (!is_temp_template(*name)) {
      errno = EINVAL;
      return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string tried = filled_temp_name(*name);
      int fd =
          ::openat(fd_of(at), tried.c_str(),
                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        *name = tried;
        return fd;
      }
      if (errno != EEXIST) {
        return -1;
      }
    }
    errno = EEXIST;
    return -1;
  }
  int hold(Folder at, const char* name, bool) override {
    // Nothing keeps others out: the entry must only be there.
    return ::openat(fd_of(at), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  int close(int fd) override { return ::close(fd); }
  int status(int fd, FileStatus* status) override {
    return status_of_fd(fd, status);
  }
  int lock(int fd, bool exclusive, bool wait) override {
    return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
  }
  int64_t read_at(int fd, void* buf, size_t n, uint64_t offset) override {
    return ::pread(fd, buf, n, off_t(offset));
  }
  int64_t write_at(int fd, const void* buf, size_t n,
                   uint64_t offset) override {
    return ::pwrite(fd, buf, n, off_t(offset));
  }
  int sync(int fd) override { return ::fsync(fd); }
  void start_writeback(int fd, uint64_t offset, uint64_t length) override {
    ::sync_file_range(fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
  }
  int allocate(int fd, uint64_t length) override {
    return ::posix_fallocate(fd, 0, off_t(length));
  }
  int set_length(int fd, uint64_t length) override {
    return ::ftruncate(fd, off_t(length));
  }
  int take_owner(int fd, const FileStatus& like) override {
    if (::fchown(fd, uid_t(like.owner), gid_t(like.group)) == 0) {
      return 0;
    }
    // Only the superuser (or CAP_CHOWN) gives a file away; a group the
    // process is in it may still give.
    int err = errno;
    ::fchown(fd, uid_t(-1), gid_t(like.group));
    errno = err;
    return -1;
  }
  int take_permissions(int fd, const FileStatus* like) override {
    if (!like) {
      mode_t mask = ::umask(0);
      ::umask(mask);
      return ::fchmod(fd, 0666 & ~mask);
    }
    return ::fchmod(fd, mode_t(like->permissions & 07777));
  }

  RunUser run_user() override {
    RunUser user;
    user.uid = ::geteuid();
    user.gid = ::getegid();
    take_capabilities(&user);
    return user;
  }
  int working_folder(std::string* path) override {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) {
      return -1;
    }
    *path = buf;
    return 0;
  }
  int full_path(const std::string& typed, std::string* full) override {
    if (!typed.empty() && typed[0] == '/') {
      *full = typed;
      return 0;
    }
    std::string here;
    if (working_folder(&here) != 0) {
      return -1;
    }
    *full = here + "/" + typed;
    return 0;
  }
  std::string user_name(uint32_t uid) override {
    char buf[4096];
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(uid_t(uid), &entry, buf, sizeof buf, &found) == 0 &&
        found) {
      return found->pw_name;
    }
    return std::to_string(uid);
  }
  std::string group_name(uint32_t gid) override {
    char buf[4096];
    group entry;
    group* found = nullptr;
    if (::getgrgid_r(gid_t(gid), &entry, buf, sizeof buf, &found) == 0 &&
        found) {
      return found->gr_name;
    }
    return std::to_string(gid);
  }
  bool names_in_any_case() override { return false; }
  uint64_t file_size_limit() override {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY) {
      return UINT64_MAX;
    }
    return uint64_t(limit.rlim_cur);
  }
};

}  // namespace

Env& system_env() {
  // Made on the first call and kept until the process ends, so the reference stays valid for every
  // caller.
  static PosixEnv env;
  return env;
}

}  // namespace platform
