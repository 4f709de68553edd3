// The system calls the tool makes on files, behind one narrow interface,
// in the tool's own terms.  The tool runs on system_env(), the system it
// was built for (env_posix.cc or env_windows.cc); a test hands the layer an
// Env of its own that fails, slows down or records any of these calls.
// Each call that can fail returns 0 (or what it gives), or -1 with errno
// set to the reason (<cerrno>'s names, ENOENT, EACCES, ENOSPC...).
//
// Files are named from the folder they are in, never by a whole path: each
// folder of a run is reached once (platform/place.h) and held open as a
// Folder, so that nobody can move a folder or a link of the way while the
// run works on it.
#pragma once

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

// Where a name leads: the file system (its device, or its volume's serial
// number) and the file's number in it, links followed.  Two names lead to
// one file exactly when their identities are equal.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId& other) const {
    return volume == other.volume && index == other.index;
  }
};

enum class EntryKind {
  kRegular,  // a file of bytes on a disk
  kFolder,
  kLink,   // a symbolic link, not followed
  kOther,  // a device, a FIFO, a socket, a view of the system (procfs)
};

// The permission bits a folder or file may have (those of POSIX).
constexpr uint32_t kSetUserId = 04000;
constexpr uint32_t kSetGroupId = 02000;
constexpr uint32_t kGroupWrite = 0020;
constexpr uint32_t kOtherWrite = 0002;

// What the Env tells of an entry or of an open file.
struct FileStatus {
  EntryKind kind = EntryKind::kOther;
  FileId id;
  uint64_t size = 0;
  // Owner, group and permission bits (07777).  Where the system has none
  // (Windows), 0: nobody's, and no bit set.
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t permissions = 0;
  // How many names (hard links) the file has.
  uint64_t links = 1;
  // Where the system has them (Windows), the file's attributes (hidden,
  // system, archive...), which a file that replaces it keeps; 0 elsewhere.
  uint32_t attributes = 0;
  // When its bytes last changed, in the system's own ticks (nanoseconds
  // since 1970, or Windows' 100-nanosecond ones since 1601): equal exactly
  // when the time is.
  int64_t modified = 0;
  // The same, in whole seconds since 1970-01-01 00:00 UTC, to be shown.
  int64_t modified_seconds = 0;
};

// Who the run acts as.
struct RunUser {
  uint32_t uid = 0;  // effective
  uint32_t gid = 0;
  // Whether it may act on files whatever their permissions say: the
  // superuser, or a process holding any capability.  Never on a system
  // without owners.
  bool privileged = false;
  // Whether it may give a file to another user and then set its mode: the
  // superuser, or a process holding CAP_CHOWN and CAP_FOWNER, as far as the
  // process can tell (a file system may still refuse: NFS that squashes
  // root).
  bool gives_files_away = false;
};

// The space left on a file system.
struct FreeSpace {
  uint64_t file_system = 0;  // which one: equal for two folders on one
  uint64_t available = 0;    // bytes this process may still take
};

enum class OpenFor { kReading, kReadingAndWriting };

class Env {
 public:
  virtual ~Env() = default;

  // ---- Folders and their entries.
  // Opens the entry `name` of folder `at` as it is, a final symbolic link
  // not followed, into *entry, with its status in *status.
  virtual int open_entry(Folder at, const char* name, Folder* entry,
                         FileStatus* status) = 0;
  // Opens the root folder ("/") the same way.
  virtual int open_root(Folder* root, FileStatus* status) = 0;
  virtual int close_entry(Folder entry) = 0;
  // The text of a symbolic link open_entry() gave.
  virtual int read_link(Folder link, std::string* target) = 0;
  // The names in a folder, "." and ".." left out.
  virtual int list_folder(Folder at, std::vector<std::string>* names) = 0;
  // Puts the folder itself on disk, so that names made in it are; where
  // the system has no such call, nothing.
  virtual int sync_folder(Folder at) = 0;
  // The space on the file system the folder is on.
  virtual int free_space(Folder at, FreeSpace* space) = 0;
  // The folder's own access control list, as the system keeps it beside
  // the permission bits: on POSIX the bytes of the extended attribute
  // "system.posix_acl_access" as the kernel gives them (a 4-byte version,
  // then an 8-byte entry for each user, group, mask and other, every number
  // little-endian).  Empty when the folder has none beyond its permission
  // bits, or the system keeps none of that form (Windows).
  virtual int access_list(Folder at, std::string* bytes) = 0;
  // Whether this process may write the entry `name` of `at`, or make files
  // in the folder itself when `name` is ".".
  virtual int may_write(Folder at, const char* name) = 0;
  // Renames `from` to `to`, replacing a file there only when `replace`.
  virtual int rename(Folder from_at, const char* from, Folder to_at,
                     const char* to, bool replace) = 0;
  virtual int unlink(Folder at, const char* name) = 0;

  // ---- Files.
  // Opens the existing file `name` of `at`: never created, without waiting
  // on a FIFO or a device, and a final link not followed where the walk
  // follows links itself (POSIX; on Windows the system follows them).  The
  // number given is never inherited by another program.  Where the system locks
  // by opening (Windows), nobody else may write a file opened for writing
  // while it is open, and a file another program writes fails with EBUSY.
  virtual int open(Folder at, const char* name, OpenFor mode) = 0;
  // Makes a new file in `at` for reading and writing, readable and
  // writable by its owner only, named `*name` with its last six characters
  // (XXXXXX) filled in, as mkostemp(3) does.
  virtual int make_temp(Folder at, std::string* name) = 0;
  // Holds the existing file `name` of `at`, which a rename is to replace,
  // until close(): where the system can keep them out (Windows), nobody
  // may open it meanwhile, and one that has it open already, in any share
  // mode, is refused with EBUSY; with `share_reading` (a file this run
  // reads itself meanwhile), others may read it and open it sharing its
  // deletion, and only a program that has it open for writing or without
  // sharing its deletion is refused.  A file that may not be replaced
  // (read-only) is EACCES, a file gone meanwhile ENOENT.  Where a hold
  // keeps others out (Windows) the run cannot open the file again, and
  // reads it through the hold (read_at); elsewhere a hold cannot be read.
  virtual int hold(Folder at, const char* name, bool share_reading) = 0;
  virtual int close(int fd) = 0;
  virtual int status(int fd, FileStatus* status) = 0;
  // Takes an advisory lock on the whole file, shared or exclusive, and
  // without waiting unless `wait`; a lock another open file holds fails
  // with EWOULDBLOCK.  Where the opening locks (Windows), an exclusive lock
  // is the open for writing, and a shared one keeps others from writing;
  // a file another program has open for writing fails with EBUSY.
  virtual int lock(int fd, bool exclusive, bool wait) = 0;
  virtual int64_t read_at(int fd, void* buf, size_t n, uint64_t offset) = 0;
  virtual int64_t write_at(int fd, const void* buf, size_t n,
                           uint64_t offset) = 0;
  // Puts what was written on disk.
  virtual int sync(int fd) = 0;
  // Starts writing a range of the file to disk without waiting for it, so
  // that a later sync has less to wait for.  Only a hint: it guarantees
  // nothing, and a failure is no error.
  virtual void start_writeback(int fd, uint64_t offset, uint64_t length) = 0;
  // Gives the file `length` bytes of space on its file system, so that
  // writing it cannot run out of space: returns 0 or the error number.
  // EOPNOTSUPP or EINVAL when the file system cannot; setting the end of
  // file, as Windows does, reserves nothing on some.
  virtual int allocate(int fd, uint64_t length) = 0;
  // Cuts the file, or stretches it with zero bytes, to `length` bytes.
  virtual int set_length(int fd, uint64_t length) = 0;
  // Gives a new file the owner and group of `like`.  Where this process
  // may not give files away it gives the group alone, where it can, and
  // fails all the same (errno set), for the owner is not kept.  Where files
  // have no owners (Windows), nothing.
  virtual int take_owner(int fd, const FileStatus& like) = 0;
  // Gives a new file the permission bits of `like`, as they are (the
  // caller clears the set-id bits it may not keep), and its attributes;
  // without `like`, the permissions a new file gets by default (0666 less
  // the umask).  Cutting or writing a file may clear its set-id bits, so
  // this comes after the last of them.
  virtual int take_permissions(int fd, const FileStatus* like) = 0;

  // ---- The process.
  virtual RunUser run_user() = 0;
  // The working folder's path.
  virtual int working_folder(std::string* path) = 0;
  // The whole name `typed` stands for, from the working folder, with "."
  // and ".." taken out where the system does so by name (Windows); where
  // links decide what ".." is (POSIX), the walk takes the names one by one
  // and this is not called.
  virtual int full_path(const std::string& typed, std::string* full) = 0;
  // The names of a user and of a group, or their numbers when they have
  // none.
  virtual std::string user_name(uint32_t uid) = 0;
  virtual std::string group_name(uint32_t gid) = 0;
  // The largest size this process may give a file (ulimit -f), or
  // UINT64_MAX when there is no limit.
  virtual uint64_t file_size_limit() = 0;
  // Whether the system finds a file by its name in any case (Windows), so
  // that no program needs a name in the case it was made in.
  virtual bool names_in_any_case() = 0;
};

// The system the tool was built for.
Env& system_env();

}  // namespace platform
