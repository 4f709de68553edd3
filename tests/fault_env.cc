/*
 * Stands between the code under test and the system's own Env: a call that can be made to fail
 * first passes through fails(), which runs the hook, counts the call under its FileOp and decides
 * whether it fails. A call picked to fail returns its error without reaching the system; close()
 * alone still does the real work. Other calls are forwarded with their arguments as given, except
 * that a write may be shortened. The counts, pending faults and logs belong to one FaultEnv, so
 * separate runs need separate objects or a clear() between them.
 */
#include "fault_env.h"

#include <cerrno>

// Indexed by the value of a FileOp, so the order must follow the enum. A missing entry at the end
// would still compile and leave a null pointer.
const char* const kFileOpNames[kFileOpCount] = {"open",
                                                "read",
                                                "write",
                                                "sync",
                                                "lock",
                                                "rename",
                                                "close",
                                                "status",
                                                "allocate",
                                                "set_length",
                                                "take_permissions",
                                                "unlink",
                                                "folder",
                                                "may_write",
                                                "free_space",
                                                "readlink",
                                                "hold",
                                                "take_owner"};

void FaultEnv::inject(FileOp op, int nth, int err) {
  Op& o = ops_[int(op)];
  // Stored as an absolute call number: after 5 calls, an `nth` of 1 gives 6, the very next one. A
  // fault still pending for this op is replaced.
  o.fail_at = o.calls + nth;
  o.err = err;
}

// Leaves the hook, `max_write`, the pretended user and the `opens` and `locks` logs as they are.
void FaultEnv::clear() {
  for (Op& o : ops_) {
    o = Op();
  }
}

bool FaultEnv::fails(FileOp op, int fd, const char* path) {
  // The hook runs before the count goes up, so a fault it injects with `nth` 1 hits this same
  // call. If it throws, the call is neither counted nor made.
  if (before) {
    before(op, fd, path);
  }
  Op& o = ops_[int(op)];
  ++o.calls;
  if (o.fail_at != 0 && o.calls == o.fail_at) {
    // A fault fires once: a retry of the same operation reaches the system.
    o.fail_at = 0;
    // Set after the hook has run, so nothing the hook does can disturb the error the caller sees.
    errno = o.err;
    return true;
  }
  return false;
}

namespace {
platform::Env& real() { return platform::system_env(); }
}  // namespace

int FaultEnv::open_entry(platform::Folder at, const char* name,
                         platform::Folder* entry,
                         platform::FileStatus* status) {
  // On an injected failure `entry` and `status` are left untouched.
  return fails(FileOp::kOpen, -1, name)
             ? -1
             : real().open_entry(at, name, entry, status);
}
int FaultEnv::open_root(platform::Folder* root, platform::FileStatus* status) {
  return fails(FileOp::kOpen, -1, "/") ? -1 : real().open_root(root, status);
}
int FaultEnv::close_entry(platform::Folder entry) {
  // Goes past fails(): closing a folder's entry is not counted under kClose, and the hook does not
  // see it.
  return real().close_entry(entry);
}
int FaultEnv::read_link(platform::Folder link, std::string* target) {
  return fails(FileOp::kLink, int(link.handle))
             ? -1
             : real().read_link(link, target);
}
int FaultEnv::list_folder(platform::Folder at,
                          std::vector<std::string>* names) {
  return fails(FileOp::kFolder, int(at.handle)) ? -1
                                                : real().list_folder(at, names);
}
int FaultEnv::sync_folder(platform::Folder at) {
  // Shares its count with sync(): after one file sync, a folder sync is kSync call 2.
  return fails(FileOp::kSync, int(at.handle)) ? -1 : real().sync_folder(at);
}
int FaultEnv::rename(platform::Folder from_at, const char* from,
                     platform::Folder to_at, const char* to, bool replace) {
  return fails(FileOp::kRename, -1, to)
             ? -1
             : real().rename(from_at, from, to_at, to, replace);
}
int FaultEnv::unlink(platform::Folder at, const char* name) {
  return fails(FileOp::kUnlink, -1, name) ? -1 : real().unlink(at, name);
}
int FaultEnv::open(platform::Folder at, const char* name,
                   platform::OpenFor mode) {
  // Logged before the fault is decided, so a refused open is listed too.
  opens.emplace_back(name, mode == platform::OpenFor::kReading
                               ? Opening::kReading
                               : Opening::kReadingAndWriting);
  return fails(FileOp::kOpen, -1, name) ? -1 : real().open(at, name, mode);
}
int FaultEnv::make_temp(platform::Folder at, std::string* name) {
  // The log takes the name as passed in, before the real call can alter it. The call counts under
  // kOpen, together with open(), open_entry() and open_root().
  opens.emplace_back(*name, Opening::kMadeTemp);
  return fails(FileOp::kOpen, -1, name->c_str()) ? -1
                                                 : real().make_temp(at, name);
}
int FaultEnv::hold(platform::Folder at, const char* name, bool share_reading) {
  return fails(FileOp::kHold, -1, name) ? -1
                                        : real().hold(at, name, share_reading);
}
int FaultEnv::close(int fd) {
  if (fails(FileOp::kClose, fd)) {
    // A failed close still releases the descriptor.
    int err = errno;
    real().close(fd);
    // Put back because the real close may set errno itself, and the caller must see the injected
    // error.
    errno = err;
    return -1;
  }
  return real().close(fd);
}
int FaultEnv::status(int fd, platform::FileStatus* status) {
  return fails(FileOp::kStat, fd) ? -1 : real().status(fd, status);
}
int FaultEnv::lock(int fd, bool exclusive, bool wait) {
  // A lock that is then refused is in the log as well.
  locks.push_back(exclusive);
  return fails(FileOp::kLock, fd) ? -1 : real().lock(fd, exclusive, wait);
}
int64_t FaultEnv::read_at(int fd, void* buf, size_t n, uint64_t offset) {
  return fails(FileOp::kRead, fd) ? -1 : real().read_at(fd, buf, n, offset);
}
int64_t FaultEnv::write_at(int fd, const void* buf, size_t n, uint64_t offset) {
  if (max_write != 0 && n > max_write) {
    // With `max_write` 100, a write of 4096 bytes is passed on as 100. Each further write the
    // caller makes for the rest is another kWrite call, which shifts the numbers inject() counts
    // by.
    n = max_write;
  }
  return fails(FileOp::kWrite, fd) ? -1 : real().write_at(fd, buf, n, offset);
}
int FaultEnv::sync(int fd) {
  return fails(FileOp::kSync, fd) ? -1 : real().sync(fd);
}
void FaultEnv::start_writeback(int fd, uint64_t offset, uint64_t length) {
  real().start_writeback(fd, offset, length);  // a hint, never a failure
}
int FaultEnv::allocate(int fd, uint64_t length) {
  // The space is refused by giving the error number back, not in errno.
  if (fails(FileOp::kAllocate, fd)) {
    // Still the injected error, since fails() set it just before.
    return errno;
  }
  return real().allocate(fd, length);
}
int FaultEnv::set_length(int fd, uint64_t length) {
  return fails(FileOp::kSetLength, fd) ? -1 : real().set_length(fd, length);
}
int FaultEnv::take_owner(int fd, const platform::FileStatus& like) {
  return fails(FileOp::kOwner, fd) ? -1 : real().take_owner(fd, like);
}
int FaultEnv::take_permissions(int fd, const platform::FileStatus* like) {
  return fails(FileOp::kPermissions, fd) ? -1
                                         : real().take_permissions(fd, like);
}
int FaultEnv::free_space(platform::Folder at, platform::FreeSpace* space) {
  return fails(FileOp::kFreeSpace, int(at.handle))
             ? -1
             : real().free_space(at, space);
}
int FaultEnv::access_list(platform::Folder at, std::string* bytes) {
  // Not counted, so no fault can be injected here.
  return real().access_list(at, bytes);
}
int FaultEnv::may_write(platform::Folder at, const char* name) {
  return fails(FileOp::kMayWrite, -1, name) ? -1 : real().may_write(at, name);
}
platform::RunUser FaultEnv::run_user() {
  // `user` is read at each call, so a test may change it between calls.
  return pretend_user ? user : real().run_user();
}
int FaultEnv::working_folder(std::string* path) {
  return real().working_folder(path);
}
int FaultEnv::full_path(const std::string& typed, std::string* full) {
  return real().full_path(typed, full);
}
std::string FaultEnv::user_name(uint32_t uid) { return real().user_name(uid); }
std::string FaultEnv::group_name(uint32_t gid) {
  return real().group_name(gid);
}
uint64_t FaultEnv::file_size_limit() { return real().file_size_limit(); }
bool FaultEnv::names_in_any_case() { return real().names_in_any_case(); }
