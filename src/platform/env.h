// The system calls the tool makes on files, behind one narrow interface.
// The tool runs on posix_env(); a test hands the layer an Env of its own
// that fails, slows down or records any of these calls.  Each returns what
// the system call returns, with errno set on failure.
//
// Files are named from the folder they are in, never by a whole path: each
// folder of a run is reached once, by a walk from "/" (platform/place.h),
// and held open as a Folder, so that nobody can move a folder or a link of
// the way while the run works on it.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A folder, or another entry of one, held open by the Env.  What the handle
// is belongs to the Env; the default Folder is the process's working
// folder, and is never closed.
struct Folder {
  intptr_t handle = -1;
  bool is_working_folder() const { return handle == -1; }
};

// Who the run acts as.
struct RunUser {
  uid_t uid = 0;  // effective
  gid_t gid = 0;
  // Whether it may act on files whatever their permissions say: the
  // superuser, or a process holding any capability.
  bool privileged = false;
};

class Env {
 public:
  virtual ~Env() = default;

  // ---- Folders and their entries.
  // Opens the entry `name` of folder `at` as it is, a final symbolic link
  // not followed (openat(2) with O_PATH | O_NOFOLLOW), into *entry, with its
  // status in *st.
  virtual int open_entry(Folder at, const char* name, Folder* entry,
                         struct stat* st) = 0;
  // Opens the root folder "/" the same way.
  virtual int open_root(Folder* root, struct stat* st) = 0;
  virtual int close_entry(Folder entry) = 0;
  // The text of a symbolic link open_entry() gave (readlinkat(2)).
  virtual int read_link(Folder link, std::string* target) = 0;
  // The names in a folder, "." and ".." left out; -1 when it cannot be
  // read.
  virtual int list_folder(Folder at, std::vector<std::string>* names) = 0;
  // fsync(2) of the folder itself, so that names made in it are on disk.
  virtual int sync_folder(Folder at) = 0;
  // fstatvfs(2) of the file system the folder is on.
  virtual int statvfs(Folder at, struct statvfs* st) = 0;
  // faccessat(2) with AT_EACCESS: whether this process may `mode` the entry
  // `name` of `at` ("." for the folder itself).
  virtual int access(Folder at, const char* name, int mode) = 0;
  // renameat(2); renameat2(2) with RENAME_NOREPLACE when `replace` is false.
  virtual int rename(Folder from_at, const char* from, Folder to_at,
                     const char* to, bool replace) = 0;
  virtual int unlink(Folder at, const char* name) = 0;

  // ---- Files.
  // openat(2); the descriptor is never inherited by another program.
  virtual int open(Folder at, const char* name, int flags, mode_t mode) = 0;
  // Makes a new file in `at`, readable and writable by its owner only, named
  // `*name` with its last six characters (XXXXXX) filled in, as mkostemp(3)
  // does in the working folder.
  virtual int make_temp(Folder at, std::string* name) = 0;
  virtual int close(int fd) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  // The kind of the file system the file is on (fstatfs(2)'s f_type).
  virtual int file_system_kind(int fd, int64_t* kind) = 0;
  // flock(2).
  virtual int lock(int fd, int operation) = 0;
  virtual ssize_t read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t pread(int fd, void* buf, size_t n, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* buf, size_t n) = 0;
  virtual ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) = 0;
  virtual int fsync(int fd) = 0;
  // Starts writing a range of the file to disk without waiting for it
  // (sync_file_range(2)), so that a later fsync has less to wait for.  Only
  // a hint: it guarantees nothing, and a failure is no error.
  virtual void start_writeback(int fd, off_t offset, off_t length) = 0;
  // posix_fallocate(3): returns 0 or the error number, as it does.
  virtual int allocate(int fd, off_t length) = 0;
  virtual int truncate(int fd, off_t length) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;

  // ---- The process.
  virtual RunUser run_user() = 0;
  // getcwd(3).
  virtual int working_folder(std::string* path) = 0;
  // The names of a user and of a group, or their numbers when they have
  // none.
  virtual std::string user_name(uid_t uid) = 0;
  virtual std::string group_name(gid_t gid) = 0;
};

// The real system.
Env& posix_env();

}  // namespace platform
