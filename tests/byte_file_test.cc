#include "platform/byte_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "test_util.h"

namespace {

TEST(ByteFile, NeverCreatesAndReadsShortAtTheEnd) {
  TempDir dir;
  platform::ByteFile file(platform::system_env());
  Problem p = file.open(place_of(dir.file("NEW.DAT")), true);
  EXPECT_TRUE(p);
  EXPECT_EQ(p.reason, "No such file or directory");
  EXPECT_FALSE(file_exists(dir.file("NEW.DAT")));
  write_file(dir.file("A.DAT"), std::string(1000, 'x'));
  chmod(dir.file("A.DAT").c_str(), 0640);
  ASSERT_FALSE(file.open(place_of(dir.file("A.DAT")), true));
  EXPECT_EQ(file.size(), 1000u);
  EXPECT_EQ(file.status().permissions, 0640u);
  char buf[512];
  size_t got;
  EXPECT_FALSE(file.read_some(0, buf, 512, &got));
  EXPECT_EQ(got, 512u);
  EXPECT_FALSE(file.read_some(512, buf, 512, &got));
  EXPECT_EQ(got, 488u) << "fewer only at the end";
  EXPECT_FALSE(file.read_some(1000, buf, 512, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(file.write_at(512, "yy", 2));
  EXPECT_FALSE(file.close());
  EXPECT_EQ(read_file(dir.file("A.DAT")),
            std::string(512, 'x') + "yy" + std::string(486, 'x'));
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

// Opened read-only, a file takes no write.
TEST(ByteFile, ReadOnlyTakesNoWrite) {
  TempDir dir;
  write_file(dir.file("A.DAT"), "abc");
  platform::ByteFile file(platform::system_env());
  ASSERT_FALSE(file.open(place_of(dir.file("A.DAT")), false));
  Problem p = file.write_at(0, "x", 1);
  EXPECT_TRUE(p);
  EXPECT_EQ(p.reason, "Bad file descriptor");
  EXPECT_EQ(read_file(dir.file("A.DAT")), "abc");
}

// Only a regular file opens, links followed, and a FIFO never blocks the
// open.
TEST(ByteFile, OnlyRegularFilesOpen) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("FIFO.NA").c_str(), 0644), 0);
  write_file(dir.file("A.NA"), "TAG Desc\n");
  ASSERT_EQ(symlink("A.NA", dir.file("LINK.NA").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* err;  // nullptr: opens
  } cases[] = {
      {"a folder", dir.path(), "not a regular file"},
      {"a FIFO", dir.file("FIFO.NA"), "not a regular file"},
      {"a device", "/dev/zero", "not a regular file"},
      {"a link to a file", dir.file("LINK.NA"), nullptr},
      {"nothing", dir.file("NONE.NA"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (bool writable : {false, true}) {
      if (writable && c.path == dir.path()) {
        continue;  // below
      }
      platform::ByteFile file(platform::system_env());
      Problem p = file.open(place_of(c.path), writable);
      EXPECT_EQ(!p, c.err == nullptr) << c.name;
      EXPECT_EQ(p.reason, c.err ? c.err : "") << c.name;
    }
  }
  platform::FileId link, target;
  ASSERT_TRUE(platform::file_id(place_of(dir.file("LINK.NA")),
                                &link));
  ASSERT_TRUE(
      platform::file_id(place_of(dir.file("A.NA")), &target));
  EXPECT_EQ(link, target) << "a link leads to its file";
  EXPECT_FALSE(platform::file_id(place_of(dir.file("NONE.NA")),
                                 &link));
}

// A folder given for writing was refused with "Is a directory", where every
// other file that is no regular file gets "not a regular file": a run's -c
// naming a folder says so.
TEST(ByteFile, AFolderOpenedForWritingIsNotARegularFile) {
  TempDir dir;
  platform::ByteFile file(platform::system_env());
  Problem p = file.open(place_of(dir.path()), true);
  EXPECT_TRUE(p);
  EXPECT_EQ(p.reason, "not a regular file");
}

}  // namespace
