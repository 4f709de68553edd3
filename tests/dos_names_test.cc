#include "platform/dos_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fault_env.h"
#include "test_util.h"

namespace {

TEST(FindFile, DosNamesOnACaseSensitiveFileSystem) {
  TempDir dir;
  mkdir(dir.file("Lora").c_str(), 0755);
  write_file(dir.file("Lora/SysMsg.Dat"), "a");
  write_file(dir.file("Lora/both.na"), "lower");
  write_file(dir.file("Lora/BOTH.NA"), "upper");
  struct Case {
    const char* typed;  // names the case
    const char* found;  // nullptr: not found
  } cases[] = {
      {"Lora/SysMsg.Dat", "Lora/SysMsg.Dat"},
      {"LORA/SYSMSG.DAT", "Lora/SysMsg.Dat"},
      {"lora/sysmsg.dat", "Lora/SysMsg.Dat"},
      {"LORA//./SYSMSG.DAT", "Lora/./SysMsg.Dat"},
      {"LORA/both.na", "Lora/both.na"},  // an exact match wins
      {"LORA/BOTH.NA", "Lora/BOTH.NA"},
      {"LORA/Both.Na", "Lora/BOTH.NA"},  // else the first in byte order
      {"LORA/SYSMSG.IDX", nullptr},
      {"NOSUCH/SYSMSG.DAT", nullptr},
      {"LORA/SYSM\xc5G.DAT", nullptr},
  };
  for (const Case& c : cases) {
    std::string found;
    bool ok =
        platform::find_file(platform::posix_env(), dir.path() + "/" + c.typed,
                            &found);
    EXPECT_EQ(ok, c.found != nullptr) << c.typed;
    if (ok && c.found) {
      EXPECT_EQ(found, dir.path() + "/" + c.found) << c.typed;
    }
  }
  std::string found;
  platform::Env& env = platform::posix_env();
  ASSERT_TRUE(
      platform::find_new_file(env, dir.path() + "/LORA/SQUISH.CFG", &found));
  EXPECT_EQ(found, dir.path() + "/Lora/SQUISH.CFG");
  ASSERT_TRUE(
      platform::find_new_file(env, dir.path() + "/LORA/SYSMSG.DAT", &found));
  EXPECT_EQ(found, dir.path() + "/Lora/SysMsg.Dat");
  EXPECT_FALSE(
      platform::find_new_file(env, dir.path() + "/NOSUCH/SQUISH.CFG", &found));
}

// The folders are read through the run's Env: a folder that cannot be
// listed finds no name by its case, while a name as typed is still found.
TEST(FindFile, FoldersAreReadThroughTheEnv) {
  TempDir dir;
  write_file(dir.file("SysMsg.Dat"), "a");
  struct Case {
    const char* typed;  // names the case
    bool found;
  } cases[] = {
      {"SysMsg.Dat", true},
      {"SYSMSG.DAT", false},
  };
  for (const Case& c : cases) {
    FaultEnv env;
    env.inject(FileOp::kFolder, 1, EACCES);
    std::string found;
    EXPECT_EQ(platform::find_file(env, dir.file(c.typed), &found), c.found)
        << c.typed;
  }
  FaultEnv env;
  std::string found;
  EXPECT_TRUE(platform::find_file(env, dir.file("SYSMSG.DAT"), &found));
  EXPECT_EQ(found, dir.file("SysMsg.Dat"));
  EXPECT_GE(env.calls(FileOp::kFolder), 1);
}

}  // namespace
