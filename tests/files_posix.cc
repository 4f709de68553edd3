// The helpers of test_util.h that ask the file system what POSIX alone
// tells in its own terms: where scratch folders go, an entry's inode and
// time, and a stream kept in memory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "test_util.h"

namespace {

// Where scratch folders go.  A run as root works only in folders that root
// owns and nobody else can write, which /tmp (and a TMPDIR there) is not: as
// root the tests work under /run.
std::filesystem::path scratch_base() {
  if (geteuid() != 0) {
    return std::filesystem::temp_directory_path();
  }
  std::filesystem::path base = "/run/korvane-tests";
  mkdir(base.c_str(), 0755);
  return base;
}

}  // namespace

std::string make_scratch_folder() {
  std::string pattern = (scratch_base() / "korvane-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  return pattern;
}

EntryState entry_state(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    throw std::runtime_error("entry_state(" + path +
                             "): " + std::strerror(errno));
  }
  std::string bytes = S_ISDIR(st.st_mode)    ? "<folder>"
                      : S_ISLNK(st.st_mode)  ? "<link>"
                      : S_ISFIFO(st.st_mode) ? "<fifo>"
                                             : read_file(path);
  return {bytes, uint64_t(st.st_ino),
          st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

CapturedStream::CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {
  if (!stream_) {
    throw std::runtime_error("open_memstream failed");
  }
}

CapturedStream::~CapturedStream() {
  std::fclose(stream_);
  std::free(buffer_);
}

std::string CapturedStream::text() {
  std::fflush(stream_);
  return std::string(buffer_, size_);
}
