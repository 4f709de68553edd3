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

// A run interrupted once its backups are whole names them, and names only
// the files it wrote: without -s, no Squish list.
TEST(Backups, AnInterruptedRunNamesTheBackupsItWrote) {
  struct Case {
    const char* name;
    bool squish;       // -s given
    const char* last;  // the backup whose rename Ctrl-C comes with
    std::string said;  // after the folder's names are put in
  } cases[] = {
      {"with a Squish list", true, "SQUISH.BAK",
       "\nInterrupted: the index and the Squish list describe the records "
       "as they now stand. Backups written: {SYSMSG.BAK}, {SQUISH.BAK}.\n"},
      {"without -s", false, "SYSMSG.BAK",
       "\nInterrupted: the index describes the records as they now stand. "
       "Backup written: {SYSMSG.BAK}.\n"},
  };
  for (const Case& k : cases) {
    Board board;
    std::string dat = board.file("SYSMSG.DAT");
    FaultEnv env;
    // Ctrl-C as the last backup takes its name: the pass then stops before
    // its first record.
    std::string last = k.last;
    env.before = [last](FileOp op, int, const char* path) {
      if (op == FileOp::kRename && path && std::string(path) == last) {
        raise(SIGINT);
      }
    };
    std::string c = "-c" + board.dir.file("SYSMSG.DAT");
    std::string s = "-s" + board.dir.file("SQUISH.CFG");
    std::vector<const char*> argv = {"korvane", c.c_str(), "-rN", "-b"};
    if (k.squish) {
      argv.push_back(s.c_str());
    }
    ScriptedKeys keys("y");
    CapturedOutput out;
    CapturedErrors err;
    int status = run_korvane(int(argv.size()), argv.data(), env);
    EXPECT_EQ(status, 0) << k.name;
    std::string said = k.said;
    for (const char* name : {"SYSMSG.BAK", "SQUISH.BAK"}) {
      std::string mark = "{" + std::string(name) + "}";
      if (size_t at = said.find(mark); at != std::string::npos) {
        said.replace(at, mark.size(), board.dir.file(name));
      }
    }
    EXPECT_EQ(err.text(), said) << k.name;
    EXPECT_EQ(board.file("SYSMSG.DAT"), dat) << k.name << ": no record changed";
    EXPECT_EQ(board.file("SYSMSG.BAK"), dat) << k.name;
    if (k.squish) {
      EXPECT_EQ(board.file("SQUISH.BAK"), "EchoArea OLD MSG\\OLD \r\n")
          << k.name;
    }
    EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat)) << k.name;
  }
}

}  // namespace
