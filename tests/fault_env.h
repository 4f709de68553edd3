// An Env for the tests: every call goes to the real system, but any one of
// them can be made to fail, and a hook sees each call before it is made.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

// The calls that can be made to fail, every one the Env has.  kStat counts
// stat and fstat, kFolder the listing of a folder.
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
  kRealPath,
};
constexpr int kFileOpCount = 17;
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

  int open(const char* path, int flags, mode_t mode) override;
  int make_temp(char* name_template) override;
  ssize_t read(int fd, void* buf, size_t n) override;
  ssize_t pread(int fd, void* buf, size_t n, off_t offset) override;
  ssize_t write(int fd, const void* buf, size_t n) override;
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) override;
  int fsync(int fd) override;
  void start_writeback(int fd, off_t offset, off_t length) override;
  int lock(int fd, int operation) override;
  int rename(const char* from, const char* to) override;
  int close(int fd) override;
  int fstat(int fd, struct stat* st) override;
  int stat(const char* path, struct stat* st, bool follow) override;
  int allocate(int fd, off_t length) override;
  int truncate(int fd, off_t length) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int unlink(const char* path) override;
  int list_folder(const char* path, std::vector<std::string>* names) override;
  // These three only ask; they go to the system unchanged.
  int access(const char* path, int mode) override;
  int statvfs(const char* path, struct statvfs* st) override;
  int real_path(const char* path, std::string* real) override;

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
