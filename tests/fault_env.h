// An Env for the tests: every call goes to the real system, but any one of
// them can be made to fail, and a hook sees each call before it is made.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

// The calls that can be made to fail, every one the Env has.  kOpen counts
// the opening of files and of a folder's entries, kStat the status of an
// open file, kFolder the listing of a folder, kSync the syncing of files
// and folders, kHold the holding of a file to be replaced, kOwner the giving
// of a new file's owner and group.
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
  kSetLength,
  kPermissions,
  kUnlink,
  kFolder,
  kMayWrite,
  kFreeSpace,
  kLink,
  kHold,
  kOwner,
};
constexpr int kFileOpCount = 18;
extern const char* const kFileOpNames[kFileOpCount];

// How a file was opened.
enum class Opening { kReading, kReadingAndWriting, kMadeTemp };

class FaultEnv : public platform::Env {
 public:
  // Makes the `nth` call of `op` from now on (counting from 1) fail with
  // errno `err`.  One fault per op is pending at a time.
  void inject(FileOp op, int nth, int err);
  // Drops pending faults and resets the counts.
  void clear();
  // How many calls of `op` were made since the last clear().
  int calls(FileOp op) const { return ops_[int(op)].calls; }

  // Every open with how it opened (a temporary file made too), and every
  // lock taken, whether exclusive, in the order of the calls.
  std::vector<std::pair<std::string, Opening>> opens;
  std::vector<bool> locks;

  // When not 0, a write writes at most this many bytes, as a system may
  // when a signal arrives: the caller must go on where it stopped.
  size_t max_write = 0;

  // Called before each call with its op, and its descriptor or its path
  // (the new name, for a rename): the other is -1 or nullptr.
  std::function<void(FileOp op, int fd, const char* path)> before;

  int open_entry(platform::Folder at, const char* name, platform::Folder* entry,
                 platform::FileStatus* status) override;
  int open_root(platform::Folder* root, platform::FileStatus* status) override;
  int close_entry(platform::Folder entry) override;
  int read_link(platform::Folder link, std::string* target) override;
  int list_folder(platform::Folder at,
                  std::vector<std::string>* names) override;
  int sync_folder(platform::Folder at) override;
  int rename(platform::Folder from_at, const char* from, platform::Folder to_at,
             const char* to, bool replace) override;
  int unlink(platform::Folder at, const char* name) override;
  int open(platform::Folder at, const char* name,
           platform::OpenFor mode) override;
  int make_temp(platform::Folder at, std::string* name) override;
  int hold(platform::Folder at, const char* name, bool share_reading) override;
  int close(int fd) override;
  int status(int fd, platform::FileStatus* status) override;
  int lock(int fd, bool exclusive, bool wait) override;
  int64_t read_at(int fd, void* buf, size_t n, uint64_t offset) override;
  int64_t write_at(int fd, const void* buf, size_t n, uint64_t offset) override;
  int sync(int fd) override;
  void start_writeback(int fd, uint64_t offset, uint64_t length) override;
  int allocate(int fd, uint64_t length) override;
  int set_length(int fd, uint64_t length) override;
  int take_owner(int fd, const platform::FileStatus& like) override;
  int take_permissions(int fd, const platform::FileStatus* like) override;
  // These only ask; they go to the system unchanged, or fail as asked.
  int free_space(platform::Folder at, platform::FreeSpace* space) override;
  int may_write(platform::Folder at, const char* name) override;
  int access_list(platform::Folder at, std::string* bytes) override;
  // These go to the system unchanged; run_user() as `user` says when set.
  platform::RunUser run_user() override;
  int working_folder(std::string* path) override;
  int full_path(const std::string& typed, std::string* full) override;
  std::string user_name(uint32_t uid) override;
  std::string group_name(uint32_t gid) override;
  uint64_t file_size_limit() override;
  bool names_in_any_case() override;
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
