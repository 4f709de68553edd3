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
  platform::ByteFile file(platform::posix_env());
  std::string err;
  EXPECT_FALSE(file.open_existing(dir.file("NEW.DAT"), &err));
  EXPECT_EQ(err, "No such file or directory");
  EXPECT_FALSE(file_exists(dir.file("NEW.DAT")));
  write_file(dir.file("A.DAT"), std::string(1000, 'x'));
  ASSERT_TRUE(file.open_existing(dir.file("A.DAT"), &err));
  char buf[512];
  size_t got;
  EXPECT_TRUE(file.read_some(0, buf, 512, &got, &err));
  EXPECT_EQ(got, 512u);
  EXPECT_TRUE(file.read_some(512, buf, 512, &got, &err));
  EXPECT_EQ(got, 488u) << "fewer only at the end";
  EXPECT_TRUE(file.read_some(1000, buf, 512, &got, &err));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(file.write_at(512, "yy", 2, &err));
  EXPECT_TRUE(file.close(&err));
  EXPECT_EQ(read_file(dir.file("A.DAT")),
            std::string(512, 'x') + "yy" + std::string(486, 'x'));
}

// A second run must find the file in use; a shared lock (a look that
// changes nothing) goes with another shared one.
TEST(ByteFile, LocksExcludeEachOther) {
  TempDir dir;
  write_file(dir.file("A.DAT"), "x");
  std::string err;
  platform::ByteFile first(platform::posix_env());
  platform::ByteFile second(platform::posix_env());
  ASSERT_TRUE(first.open_existing(dir.file("A.DAT"), &err));
  ASSERT_TRUE(second.open_read_only(dir.file("A.DAT"), &err));
  EXPECT_EQ(first.lock(false), platform::LockResult::kLocked);
  EXPECT_EQ(second.lock(false), platform::LockResult::kLocked);
  EXPECT_TRUE(first.close(&err));
  EXPECT_EQ(second.lock(true), platform::LockResult::kLocked);
  platform::ByteFile third(platform::posix_env());
  ASSERT_TRUE(third.open_existing(dir.file("A.DAT"), &err));
  EXPECT_EQ(third.lock(true), platform::LockResult::kBusy);
  EXPECT_EQ(third.lock(false), platform::LockResult::kBusy);
  EXPECT_EQ(third.id(), second.id());
}

}  // namespace
