// The file the run reads and writes in place, where POSIX alone has what
// is asked of it: flock between two opens, FIFOs, /dev/zero, links and
// permission bits (byte_file_test.cc has the rest).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_file.h"
#include "test_util.h"

namespace {

// The status of a file opened holds its permission bits.
TEST(ByteFile, TheStatusHoldsThePermissionBits) {
  TempDir dir;
  write_file(dir.file("A.DAT"), std::string(1000, 'x'));
  chmod(dir.file("A.DAT").c_str(), 0640);
  platform::ByteFile file(platform::system_env());
  ASSERT_FALSE(file.open(place_of(dir.file("A.DAT")), true));
  EXPECT_EQ(file.size(), 1000u);
  EXPECT_EQ(file.status().permissions, 0640u);
}

// A second run must find the file in use; a shared lock (a look that
// changes nothing) goes with another shared one.
TEST(ByteFile, LocksExcludeEachOther) {
  TempDir dir;
  write_file(dir.file("A.DAT"), "x");
  platform::ByteFile first(platform::system_env());
  platform::ByteFile second(platform::system_env());
  ASSERT_FALSE(first.open(place_of(dir.file("A.DAT")), true));
  ASSERT_FALSE(second.open(place_of(dir.file("A.DAT")), false));
  EXPECT_EQ(first.lock(false), platform::LockResult::kLocked);
  EXPECT_EQ(second.lock(false), platform::LockResult::kLocked);
  EXPECT_FALSE(first.close());
  EXPECT_EQ(second.lock(true), platform::LockResult::kLocked);
  platform::ByteFile third(platform::system_env());
  ASSERT_FALSE(third.open(place_of(dir.file("A.DAT")), true));
  EXPECT_EQ(third.lock(true), platform::LockResult::kBusy);
  EXPECT_EQ(third.lock(false), platform::LockResult::kBusy);
  EXPECT_EQ(third.id(), second.id());
}

// Only a regular file opens, links followed, and a FIFO never blocks the
// open.
TEST(ByteFile, OnlyRegularFilesOpenLinksFollowed) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("FIFO.NA").c_str(), 0644), 0);
  write_file(dir.file("A.NA"), "TAG Desc\n");
  ASSERT_EQ(symlink("A.NA", dir.file("LINK.NA").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* err;  // nullptr: opens
  } cases[] = {
      {"a FIFO", dir.file("FIFO.NA"), "not a regular file"},
      {"a device", "/dev/zero", "not a regular file"},
      {"a link to a file", dir.file("LINK.NA"), nullptr},
      {"nothing", dir.file("NONE.NA"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (bool writable : {false, true}) {
      platform::ByteFile file(platform::system_env());
      Problem p = file.open(place_of(c.path), writable);
      EXPECT_EQ(!p, c.err == nullptr) << c.name;
      EXPECT_EQ(p.reason, c.err ? c.err : "") << c.name;
    }
  }
  platform::FileId link, target;
  ASSERT_TRUE(platform::file_id(place_of(dir.file("LINK.NA")), &link));
  ASSERT_TRUE(platform::file_id(place_of(dir.file("A.NA")), &target));
  EXPECT_EQ(link, target) << "a link leads to its file";
  EXPECT_FALSE(platform::file_id(place_of(dir.file("NONE.NA")), &link));
}

}  // namespace
