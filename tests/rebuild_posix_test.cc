// The index and the Squish list rebuilt at the end of a whole run, where
// POSIX alone has what is asked of them: replaced files keep their
// permission bits and their owners (rebuild_test.cc has the rest).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_env.h"
#include "rebuild_board.h"
#include "run.h"
#include "test_util.h"

namespace {

// A replaced file keeps its permission bits.
TEST(Rebuild, ReplacedFilesKeepTheirModes) {
  Board board;
  write_file(board.dir.file("sysmsg.idx"), std::string(200, '\xee'));
  write_file(board.dir.file("Squish.Cfg"), kOldList);
  chmod(board.dir.file("Squish.Cfg").c_str(), 0640);
  chmod(board.dir.file("sysmsg.idx").c_str(), 0604);
  FaultEnv env;
  int status;
  std::string out = board.run({"-c" + board.dir.file("SysMsg.Dat"),
                               "-s" + board.dir.file("SQUISH.CFG")},
                              &status, env);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(read_file(board.dir.file("Squish.Cfg")), kOldList + kSquishLines);
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("Squish.Cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat(board.dir.file("sysmsg.idx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
}

// A new Squish list was made 0666 less the umask: world-writable under
// umask 000, and readable by all beside a private board.  It takes the
// configuration file's mode, as a new index does; a later chmod of the list
// is kept.
TEST(Rebuild, ANewListTakesTheBoardsModeAndKeepsItsOwnAfter) {
  Board board;
  ASSERT_EQ(chmod(board.dir.file("SYSMSG.DAT").c_str(), 0600), 0);
  struct NoUmask {
    mode_t mask = umask(0);
    ~NoUmask() { umask(mask); }
  } no_umask;
  FaultEnv env;
  int status;
  std::vector<std::string> args = {"-c" + board.dir.file("SYSMSG.DAT"),
                                   "-s" + board.dir.file("NEW.CFG")};
  std::string out = board.run(args, &status, env);
  EXPECT_EQ(status, 0) << out;
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("NEW.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new list";
  ASSERT_EQ(chmod(board.dir.file("NEW.CFG").c_str(), 0640), 0);
  out = board.run(args, &status, env);
  EXPECT_EQ(status, 0) << out;
  ASSERT_EQ(stat(board.dir.file("NEW.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the list after a chmod";
}

// A replaced file keeps its owner and group where the system allows it:
// here, where the tests run as the superuser.
TEST(Rebuild, ReplacedFilesKeepTheirOwner) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only the superuser can give files away";
  }
  Board board;
  write_file(board.dir.file("SYSMSG.IDX"), "old index");
  write_file(board.dir.file("SQUISH.CFG"), kOldList);
  ASSERT_EQ(chown(board.dir.file("SYSMSG.IDX").c_str(), 4321, 4322), 0);
  ASSERT_EQ(chown(board.dir.file("SQUISH.CFG").c_str(), 4323, 4324), 0);
  FaultEnv env;
  int status;
  board.run({"-c" + board.dir.file("SYSMSG.DAT"),
             "-s" + board.dir.file("SQUISH.CFG")},
            &status, env);
  EXPECT_EQ(status, 0);
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("SYSMSG.IDX").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  ASSERT_EQ(stat(board.dir.file("SQUISH.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4323u);
  EXPECT_EQ(st.st_gid, 4324u);
  EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")), kOldList + kSquishLines);
}

}  // namespace
