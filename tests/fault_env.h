// An Env for the tests: every call goes to the real system, but any one of
// them can be made to fail, and a hook sees each call before it is made.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

// The calls that can be made to fail, every one the Env has.  kOpen counts
// the opening of files and of a folder's entries, kStat fstat, kFolder the
// listing of a folder, kSync the syncing of files and folders.
enum class FileOp {
  kOpen,
  kRead,
  kWrite,
  kSync,
  kLock,
  kRename,
  kClose,
  kStat,
  kAllocate,
  kTruncate,
  kChmod,
  kChown,
  kUnlink,
  kFolder,
  kAccess,
  kStatvfs,
  kLink,
  kFileSystem,
};
constexpr int kFileOpCount = 18;
extern const char* const kFileOpNames[kFileOpCount];

class FaultEnv : public platform::Env {
 public:
  // Makes the `nth` call of `op` from now on (counting from 1) fail with
  // errno `err`.  One fault per op is pending at a time.
  void inject(FileOp op, int nth, int err);
  // Drops pending faults and resets the counts.
  void clear();
  // How many calls of `op` were made since the last clear().
  int calls(FileOp op) const { return ops_[int(op)].calls; }

  // Every open with its flags (-1 for a temporary file made), and every
  // lock taken with its operation, in the order of the calls.
  std::vector<std::pair<std::string, int>> opens;
  std::vector<int> locks;

  // When not 0, a write writes at most this many bytes, as a system may
  // when a signal arrives: the caller must go on where it stopped.
  size_t max_write = 0;

  // Called before each call with its op, and its descriptor or its path
  // (the new name, for a rename): the other is -1 or nullptr.
  std::function<void(FileOp op, int fd, const char* path)> before;

  int open_entry(platform::Folder at, const char* name,
                 platform::Folder* entry, struct stat* st) override;
  int open_root(platform::Folder* root, struct stat* st) override;
  int close_entry(platform::Folder entry) override;
  int read_link(platform::Folder link, std::string* target) override;
  int list_folder(platform::Folder at,
                  std::vector<std::string>* names) override;
  int sync_folder(platform::Folder at) override;
  int rename(platform::Folder from_at, const char* from, platform::Folder to_at,
             const char* to, bool replace) override;
  int unlink(platform::Folder at, const char* name) override;
  int open(platform::Folder at, const char* name, int flags,
           mode_t mode) override;
  int make_temp(platform::Folder at, std::string* name) override;
  ssize_t read(int fd, void* buf, size_t n) override;
  ssize_t pread(int fd, void* buf, size_t n, off_t offset) override;
  ssize_t write(int fd, const void* buf, size_t n) override;
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) override;
  int fsync(int fd) override;
  void start_writeback(int fd, off_t offset, off_t length) override;
  int lock(int fd, int operation) override;
  int close(int fd) override;
  int fstat(int fd, struct stat* st) override;
  int file_system_kind(int fd, int64_t* kind) override;
  int allocate(int fd, off_t length) override;
  int truncate(int fd, off_t length) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  // These only ask; they go to the system unchanged, or fail as asked.
  int access(platform::Folder at, const char* name, int mode) override;
  int statvfs(platform::Folder at, struct statvfs* st) override;
  // These go to the system unchanged; run_user() as `user` says when set.
  platform::RunUser run_user() override;
  int working_folder(std::string* path) override;
  std::string user_name(uid_t uid) override;
  std::string group_name(gid_t gid) override;
  bool pretend_user = false;
  platform::RunUser user;

 private:
  // Counts a call of `op`; true (with errno set) when it is to fail.
  bool fails(FileOp op, int fd, const char* path = nullptr);

  struct Op {
    int calls = 0;
    int fail_at = 0;  // 0: none pending
    int err = 0;
  };
  Op ops_[kFileOpCount];
};

// For a test that kills or signals a run at a chosen call, from the
// `before` hook: writes one byte, '!', to `told_fd`, so that the test knows
// the run is there, and blocks until the process is killed or a signal the
// run holds has been noted; then returns, and the run goes on to find it.
// The signals are blocked from before the byte is written, so that one sent
// as soon as the byte is read is not lost.
void stall_until_signal(int told_fd);
