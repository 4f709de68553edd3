// The file that replaces another, where POSIX alone has what is asked of
// it: permission bits and the umask, flock by another holder, links, the
// blocks a file takes, and a name that goes at once when it is removed
// while its file is open (replacement_file_test.cc has the rest).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "fault_env.h"
#include "platform/replacement_file.h"
#include "test_util.h"

namespace {

// A new file gets the usual permissions under the umask.
TEST(ReplacementFile, NewFileGetsTheUsualPermissions) {
  TempDir dir;
  mode_t mask = umask(022);
  {
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    ASSERT_FALSE(
        file.create(place_of(dir.file("SQUISH.CFG")), 15, nullptr, &step));
    ASSERT_FALSE(file.write("EchoArea A B \r\n"));
    ASSERT_FALSE(file.commit());
  }
  umask(mask);
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "EchoArea A B \r\n");
  struct stat st;
  ASSERT_EQ(stat(dir.file("SQUISH.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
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
  make_folder(dir.file("SQUISH.CFG.korvane-Dir123"));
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

// A FaultEnv that knows the name of the last temporary file it made.
class TempNamingEnv : public FaultEnv {
 public:
  std::string last_temp;
  int make_temp(platform::Folder at, std::string* name) override {
    int fd = FaultEnv::make_temp(at, name);
    if (fd >= 0) {
      last_temp = *name;
    }
    return fd;
  }
};

// A run cleaning up may remove a new temporary file before its writer has
// locked it; the writer must notice, make another, and leave nothing of
// the first behind.  (On Windows no other run can: the file is made
// sharing nothing but its deletion, and a file removed while open keeps
// its name until it is closed, which Wine cannot tell from one not
// removed.)
TEST(ReplacementFile, MakesAnotherWhenItsTemporaryFileVanishes) {
  TempDir dir;
  write_file(dir.file("SQUISH.CFG"), "old\r\n");
  TempNamingEnv env;
  int vanished = 0;
  env.before = [&](FileOp op, int, const char*) {
    if (op == FileOp::kLock && vanished == 0) {
      // What a cleaning run would do.
      ASSERT_EQ(std::remove(dir.file(env.last_temp).c_str()), 0);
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
TEST(ReplacementFile, RoomIsTakenAtCreateAndTheModeIsTheLikeFiles) {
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

// A link to a folder is no file to replace either, and asking makes
// nothing.
TEST(ReplacementFile, CanReplaceRefusesALinkToAFolder) {
  TempDir dir;
  make_folder(dir.file("FOLDER"));
  ASSERT_EQ(symlink("FOLDER", dir.file("LINK").c_str()), 0);
  platform::ReplaceStep step = platform::ReplaceStep::kSpace;
  Problem p = platform::can_replace(platform::system_env(),
                                    place_of(dir.file("LINK")), nullptr, &step);
  EXPECT_TRUE(p) << "a link to a folder";
  EXPECT_EQ(p.reason, "not a regular file") << "a link to a folder";
  EXPECT_EQ(step, platform::ReplaceStep::kTarget) << "a link to a folder";
  EXPECT_EQ(list_folder(dir.path()),
            (std::vector<std::string>{"FOLDER", "LINK"}));
}

// A replaced file keeps the set-user-ID and set-group-ID bits of the one it
// replaces: cutting a file clears them for a process that is not root, so
// the new file is cut before it is given its mode.  Run as root, the
// replacing is done by a child that has become user nobody.
TEST(ReplacementFile, KeepsTheSetIdBitsOfTheFileItReplaces) {
  TempDir dir;
  const std::string target = dir.file("SYSMSG.IDX");
  write_file(target, "an older index, longer than the new one");
  bool as_root = geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (as_root) {
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(target.c_str(), 06755), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (as_root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(3);
    }
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    bool fine = !file.create(place_of(target), 9, nullptr, &step) &&
                !file.write("new index") && !file.commit();
    _exit(fine ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: could not become nobody, 4: the "
                                       "replacement failed";
  EXPECT_EQ(read_file(target), "new index");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 06755u);
}

}  // namespace
