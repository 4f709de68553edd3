// The backups -b keeps, where POSIX alone has what is asked of them: their
// permission bits, and a run interrupted by SIGINT (backups_test.cc has the
// rest).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "backups_board.h"
#include "board_bytes.h"
#include "fault_env.h"
#include "platform/console.h"
#include "run.h"
#include "test_util.h"

namespace {

// The backups keep their files' permissions.
TEST(Backups, KeepTheirFilesPermissions) {
  Board board;
  ASSERT_EQ(chmod(board.dir.file("SYSMSG.DAT").c_str(), 0640), 0);
  ASSERT_EQ(chmod(board.dir.file("SQUISH.CFG").c_str(), 0604), 0);
  RunResult r = board.run({"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b"});
  ASSERT_EQ(r.status, 0) << r.errors;
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("SYSMSG.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(board.dir.file("SQUISH.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A run interrupted once its backups are whole names them.
TEST(Backups, AnInterruptedRunNamesTheBackupsItWrote) {
  Board board;
  std::string dat = board.file("SYSMSG.DAT");
  FaultEnv env;
  // Ctrl-C as the list's backup takes its name: the pass then stops before
  // its first record.
  env.before = [](FileOp op, int, const char* path) {
    if (op == FileOp::kRename && path && std::string(path) == "SQUISH.BAK") {
      raise(SIGINT);
    }
  };
  std::string c = "-c" + board.dir.file("SYSMSG.DAT");
  std::string s = "-s" + board.dir.file("SQUISH.CFG");
  const char* argv[] = {"korvane", c.c_str(), s.c_str(), "-rN", "-b"};
  ScriptedKeys keys("y");
  CapturedOutput out;
  CapturedErrors err;
  int status = run_korvane(5, argv, env);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err.text(),
            "\nInterrupted: the index and the Squish list describe the records "
            "as they now stand. Backups written: " +
                board.dir.file("SYSMSG.BAK") + ", " +
                board.dir.file("SQUISH.BAK") + ".\n");
  EXPECT_EQ(board.file("SYSMSG.DAT"), dat) << "no record changed";
  EXPECT_EQ(board.file("SYSMSG.BAK"), dat);
  EXPECT_EQ(board.file("SQUISH.BAK"), "EchoArea OLD MSG\\OLD \r\n");
  EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat));
}

}  // namespace
