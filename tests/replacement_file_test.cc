#include "platform/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fault_env.h"
#include "test_util.h"

namespace {

TEST(ReplacementFile, NewFileGetsTheUsualPermissions) {
  TempDir dir;
  mode_t mask = umask(022);
  {
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    ASSERT_FALSE(
        file.create(place_of(dir.file("SQUISH.CFG")), 15, nullptr, &step));
    ASSERT_FALSE(file.write("EchoArea A B \r\n"));
    EXPECT_FALSE(file_exists(dir.file("SQUISH.CFG"))) << "not before commit";
    ASSERT_FALSE(file.commit());
  }
  umask(mask);
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "EchoArea A B \r\n");
  struct stat st;
  ASSERT_EQ(stat(dir.file("SQUISH.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  {
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    ASSERT_FALSE(
        file.create(place_of(dir.file("SQUISH.CFG")), 7, nullptr, &step));
    ASSERT_FALSE(file.write("never\r\n"));
  }  // dropped without commit
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "EchoArea A B \r\n");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"SQUISH.CFG"});
}

TEST(ReplacementFile, RemovesOnlyTemporaryFilesNobodyIsWriting) {
  TempDir dir;
  write_file(dir.file("SQUISH.CFG"), "old\r\n");
  std::vector<std::string> kept = {
      "SQUISH.CFG.korvane-Busy01",   // locked: a run still writing it
      "SQUISH.CFG.korvane-abc12",    // not the temporary name
      "SQUISH.CFG.korvane-abc1234",  // not the temporary name
      "SQUISH.CFG.korvane-ab.123",   // not the temporary name
      "OTHER.CFG.korvane-Ab12Cd",    // another file's
      "squish.cfg.korvane-Ab12Cd",   // another file's
  };
  for (const std::string& name : kept) {
    write_file(dir.file(name), "x");
  }
  write_file(dir.file("SQUISH.CFG.korvane-Ab12Cd"), "left by a killed run");
  ASSERT_EQ(mkdir(dir.file("SQUISH.CFG.korvane-Dir123").c_str(), 0755), 0);
  kept.push_back("SQUISH.CFG.korvane-Dir123");
  ASSERT_EQ(
      symlink("SQUISH.CFG", dir.file("SQUISH.CFG.korvane-Lnk123").c_str()), 0);
  kept.push_back("SQUISH.CFG.korvane-Lnk123");
  int busy = open(dir.file("SQUISH.CFG.korvane-Busy01").c_str(), O_RDWR);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  {
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    Problem made =
        file.create(place_of(dir.file("SQUISH.CFG")), 0, nullptr, &step);
    ASSERT_FALSE(made) << made.reason;
    // The left-over file goes only when the new one is committed, so
    // that a run which stops before then leaves every file as it was.
    EXPECT_TRUE(file_exists(dir.file("SQUISH.CFG.korvane-Ab12Cd")));
    // The new temporary file is locked while it is written.
    std::vector<std::string> names = list_folder(dir.path());
    std::string mine;
    for (const std::string& n : names) {
      if (n.rfind("SQUISH.CFG.korvane-", 0) == 0 &&
          n != "SQUISH.CFG.korvane-Ab12Cd" &&
          std::find(kept.begin(), kept.end(), n) == kept.end()) {
        mine = n;
      }
    }
    ASSERT_FALSE(mine.empty());
    int other = open(dir.file(mine).c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    ASSERT_FALSE(file.write("new\r\n"));
    Problem committed = file.commit();
    ASSERT_FALSE(committed) << committed.reason;
  }
  close(busy);
  kept.push_back("SQUISH.CFG");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(list_folder(dir.path()), kept);
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "new\r\n");
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG.korvane-Busy01")), "x");
}

// A run cleaning up may remove a new temporary file before its writer has
// locked it; the writer must notice, make another, and leave nothing of
// the first behind.
TEST(ReplacementFile, MakesAnotherWhenItsTemporaryFileVanishes) {
  TempDir dir;
  write_file(dir.file("SQUISH.CFG"), "old\r\n");
  FaultEnv env;
  int vanished = 0;
  env.before = [&](FileOp op, int fd, const char*) {
    if (op == FileOp::kLock && vanished == 0) {
      char name[4096] = {};
      std::string link = "/proc/self/fd/" + std::to_string(fd);
      ASSERT_GT(readlink(link.c_str(), name, sizeof name - 1), 0);
      ASSERT_EQ(unlink(name), 0);  // what a cleaning run would do
      ++vanished;
    }
  };
  {
    platform::ReplacementFile file(env);
    platform::ReplaceStep step;
    Problem made =
        file.create(place_of(dir.file("SQUISH.CFG")), 0, nullptr, &step);
    ASSERT_FALSE(made) << made.reason;
    EXPECT_EQ(env.calls(FileOp::kLock), 2) << "a second file was made";
    ASSERT_FALSE(file.write("new\r\n"));
    Problem committed = file.commit();
    ASSERT_FALSE(committed) << committed.reason;
  }
  EXPECT_EQ(vanished, 1);
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "new\r\n");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"SQUISH.CFG"});
}

// The room is had before anything is written, and the file is cut to what
// was written when it is committed.  It takes the mode of the file it is
// made like (a backup, of the configuration file).
TEST(ReplacementFile, RoomIsHadAtCreateAndCutAtCommit) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), "records");
  chmod(dir.file("SYSMSG.DAT").c_str(), 0604);
  platform::FileStatus like = place_of(dir.file("SYSMSG.DAT")).status;
  platform::ReplacementFile file(platform::system_env());
  platform::ReplaceStep step;
  Problem made =
      file.create(place_of(dir.file("SYSMSG.BAK")), 100000, &like, &step);
  ASSERT_FALSE(made) << made.reason;
  EXPECT_TRUE(file.made());
  std::string temp;
  for (const std::string& name : list_folder(dir.path())) {
    if (name.rfind("SYSMSG.BAK.korvane-", 0) == 0) {
      temp = name;
    }
  }
  ASSERT_FALSE(temp.empty());
  struct stat st;
  ASSERT_EQ(stat(dir.file(temp).c_str(), &st), 0);
  EXPECT_GE(st.st_blocks * 512, 100000) << "the room is taken";
  ASSERT_FALSE(file.write("rec"));
  ASSERT_FALSE(file.write("ords"));
  Problem committed = file.commit();
  ASSERT_FALSE(committed) << committed.reason;
  EXPECT_TRUE(file.replaced());
  EXPECT_EQ(read_file(dir.file("SYSMSG.BAK")), "records");
  ASSERT_EQ(stat(dir.file("SYSMSG.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(list_folder(dir.path()),
            (std::vector<std::string>{"SYSMSG.BAK", "SYSMSG.DAT"}));
}

// Each step that fails says which it was, and leaves nothing behind.
TEST(ReplacementFile, AFailedCreateNamesItsStep) {
  struct Case {
    const char* name;
    std::string target;  // in the scratch folder
    FileOp op;           // kOpen with err 0: no fault
    int err;
    platform::ReplaceStep step;
    const char* reason;
  } cases[] = {
      {"the target is a folder", "FOLDER", FileOp::kOpen, 0,
       platform::ReplaceStep::kTarget, "not a regular file"},
      {"the folder is missing", "NOSUCH/SQUISH.CFG", FileOp::kOpen, 0,
       platform::ReplaceStep::kFolder, "No such file or directory"},
      {"the folder takes no file", "SQUISH.CFG", FileOp::kOpen, EACCES,
       platform::ReplaceStep::kFolder, "Permission denied"},
      {"no room", "SQUISH.CFG", FileOp::kAllocate, ENOSPC,
       platform::ReplaceStep::kSpace, "No space left on device"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("FOLDER").c_str(), 0755), 0);
    write_file(dir.file("SQUISH.CFG"), "old\r\n");
    FaultEnv env;
    if (c.err != 0) {
      env.inject(c.op, 1, c.err);
    }
    {
      platform::ReplacementFile file(env);
      platform::ReplaceStep step = platform::ReplaceStep::kSpace;
      if (c.step == platform::ReplaceStep::kSpace) {
        step = platform::ReplaceStep::kTarget;
      }
      Problem p =
          file.create(place_of(dir.file(c.target)), 4096, nullptr, &step);
      EXPECT_TRUE(p) << c.name;
      EXPECT_EQ(step, c.step) << c.name;
      EXPECT_EQ(p.reason, c.reason) << c.name;
      EXPECT_FALSE(file.made()) << c.name;
    }
    EXPECT_EQ(list_folder(dir.path()),
              (std::vector<std::string>{"FOLDER", "SQUISH.CFG"}))
        << c.name;
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "old\r\n") << c.name;
  }
}

// What a preview asks: whether create() would find what it needs, making
// nothing; and the folder as messages name it.
TEST(ReplacementFile, CanReplaceMakesNothing) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("FOLDER").c_str(), 0755), 0);
  write_file(dir.file("SQUISH.CFG"), "old\r\n");
  ASSERT_EQ(symlink("FOLDER", dir.file("LINK").c_str()), 0);
  struct Case {
    const char* name;
    std::string target;
    bool can;
    platform::ReplaceStep step;
    const char* reason;
  } cases[] = {
      {"an existing file", "SQUISH.CFG", true, platform::ReplaceStep::kSpace,
       ""},
      {"a new file", "NEW.CFG", true, platform::ReplaceStep::kSpace, ""},
      {"a folder", "FOLDER", false, platform::ReplaceStep::kTarget,
       "not a regular file"},
      {"a link to a folder", "LINK", false, platform::ReplaceStep::kTarget,
       "not a regular file"},
  };
  for (const Case& c : cases) {
    platform::ReplaceStep step = platform::ReplaceStep::kSpace;
    Problem p = platform::can_replace(platform::system_env(),
                                      place_of(dir.file(c.target)), &step);
    EXPECT_EQ(!p, c.can) << c.name;
    EXPECT_EQ(p.reason, c.reason) << c.name;
    if (!c.can) {
      EXPECT_EQ(step, c.step) << c.name;
    }
  }
  EXPECT_EQ(list_folder(dir.path()),
            (std::vector<std::string>{"FOLDER", "LINK", "SQUISH.CFG"}));
}

}  // namespace
