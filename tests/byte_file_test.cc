// The file the run reads and writes in place.  What needs POSIX alone
// (flock between two opens, FIFOs, /dev/zero, links, permission bits) is
// in byte_file_posix_test.cc.
#include "platform/byte_file.h"

#include <gtest/gtest.h>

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
  ASSERT_FALSE(file.open(place_of(dir.file("A.DAT")), true));
  EXPECT_EQ(file.size(), 1000u);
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

// Only a regular file opens.  (A FIFO, /dev/zero and a link:
// byte_file_posix_test.cc.)
TEST(ByteFile, OnlyRegularFilesOpen) {
  TempDir dir;
  write_file(dir.file("A.NA"), "TAG Desc\n");
  struct Case {
    const char* name;
    std::string path;
    const char* err;  // nullptr: opens
  } cases[] = {
      {"a folder", dir.path(), "not a regular file"},
      {"the null device", KORVANE_TEST_WINDOWS ? "NUL" : "/dev/null",
       "not a regular file"},
      {"a file", dir.file("A.NA"), nullptr},
      {"nothing", dir.file("NONE.NA"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (bool writable : {false, true}) {
      if (writable && c.path == dir.path()) {
        continue;  // AFolderOpenedForWritingIsNotARegularFile
      }
      platform::ByteFile file(platform::system_env());
      Problem p = file.open(place_of(c.path), writable);
      EXPECT_EQ(!p, c.err == nullptr) << c.name;
      EXPECT_EQ(p.reason, c.err ? c.err : "") << c.name;
    }
  }
  platform::FileId id;
  EXPECT_TRUE(platform::file_id(place_of(dir.file("A.NA")), &id));
  EXPECT_FALSE(platform::file_id(place_of(dir.file("NONE.NA")), &id));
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
