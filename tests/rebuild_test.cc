// The index and the Squish list rebuilt at the end of a whole run, in this
// process, with the file calls going through a FaultEnv.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/text.h"
#include "board_bytes.h"
#include "fault_env.h"
#include "run.h"
#include "test_util.h"

namespace {

// Three areas: an echo with -$, a local area, and one left out of the list.
struct Board {
  TempDir dir;
  std::string config_bytes;
  Board() {
    RecordSpec a;
    a.tag = "fidonet.ecu";
    a.base_path = "d:\\msg\\ecu";
    a.area_attributes = 0x41;
    a.qwk_tag = "ECU";
    a.read_level = 0x40;
    a.area_number = 1;
    RecordSpec b;
    b.tag = "LOCAL";
    b.base_path = "msg/local";
    b.area_number = 2;
    RecordSpec c;
    c.tag = "HIDDEN";
    c.base_path = "msg/hidden";
    c.extra_attributes = 0x02;
    c.area_number = 3;
    config_bytes =
        records_bytes({make_record(a), make_record(b), make_record(c)}) +
        "tail";
    write_file(dir.file("SYSMSG.DAT"), config_bytes);
  }
  // The whole run, answered y; what it printed after the prompt.
  std::string run(const std::vector<std::string>& args, int* status,
                  FaultEnv& env) {
    std::vector<const char*> argv = {"korvane"};
    for (const std::string& a : args) {
      argv.push_back(a.c_str());
    }
    ScriptedKeys keys("y");
    CapturedOutput out;
    *status = run_korvane(int(argv.size()), argv.data(), env);
    std::string text = out.text();
    return text.substr(text.find("continue? \n") + 11);
  }
};

const std::string kHead = "\r" + std::string(79, ' ') + "\nWriting Index. . .";
const std::string kSquishLines =
    "EchoArea FIDONET.ECU D:\\MSG\\ECU -$\r\nLocalArea LOCAL MSG/LOCAL \r\n";

TEST(Rebuild, ReplacesTheIndexAndTheListKeepingTheirModes) {
  Board board;
  write_file(board.dir.file("sysmsg.idx"), std::string(200, '\xee'));
  write_file(board.dir.file("Squish.Cfg"), "old list\r\n");
  chmod(board.dir.file("Squish.Cfg").c_str(), 0640);
  chmod(board.dir.file("sysmsg.idx").c_str(), 0604);
  FaultEnv env;
  int status;
  std::string out = board.run({"-c" + board.dir.file("SysMsg.Dat"),
                               "-s" + board.dir.file("SQUISH.CFG")},
                              &status, env);
  EXPECT_EQ(status, 0) << out;
  std::string shown_dir = upper_cased(board.dir.path());
  EXPECT_EQ(out,
            "\n\rfidonet.ecu                      "
            "\rLOCAL                            "
            "\rHIDDEN                           " +
                kHead + " (& writing " + shown_dir +
                "/SQUISH.CFG). . . Done.\n");
  // Cut to the records: entries beyond them described areas that are gone.
  EXPECT_EQ(read_file(board.dir.file("sysmsg.idx")),
            expected_index(board.config_bytes));
  EXPECT_EQ(read_file(board.dir.file("Squish.Cfg")), kSquishLines);
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("Squish.Cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat(board.dir.file("sysmsg.idx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(
      list_folder(board.dir.path()),
      (std::vector<std::string>{"SYSMSG.DAT", "Squish.Cfg", "sysmsg.idx"}));
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), board.config_bytes);
}

// A replaced file keeps its owner and group where the system allows it:
// here, where the tests run as the superuser.
TEST(Rebuild, ReplacedFilesKeepTheirOwner) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only the superuser can give files away";
  }
  Board board;
  write_file(board.dir.file("SYSMSG.IDX"), "old index");
  write_file(board.dir.file("SQUISH.CFG"), "old list\r\n");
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
  EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")), kSquishLines);
}

TEST(Rebuild, AListWithNoLinesIsEmptied) {
  Board board;
  write_file(board.dir.file("SYSMSG.DAT"), "");
  write_file(board.dir.file("SYSMSG.IDX"), "old");
  write_file(board.dir.file("SQUISH.CFG"), "old list\r\n");
  FaultEnv env;
  int status;
  board.run({"-c" + board.dir.file("SYSMSG.DAT"),
             "-s" + board.dir.file("SQUISH.CFG")},
            &status, env);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")), "");
  EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")), "");
}

// Each failure stops the rebuild and names the file.  A file whose rename
// had not happened is left as it was; one renamed into place whose folder
// could not be synced is reported all the same.  No temporary file is left.
TEST(Rebuild, FailuresAreReportedAndLeaveFilesOldOrNew) {
  struct Case {
    const char* name;
    FileOp op;
    // Counted from the sync of the records, which ends the update; the
    // closes count the index folder's too.
    int nth;
    const char* names;  // which file the message must name
    bool index_new;
    bool squish_new;
    const char* more = "-q";  // one more argument
  } cases[] = {
      // One area's run reads the records again for the rebuild; a run
      // over every area takes them from its own pass.
      {"reading the records", FileOp::kRead, 1, "SYSMSG.DAT", false, false,
       "-aLOCAL"},
      {"writing the index", FileOp::kWrite, 1, "SYSMSG.IDX", false, false},
      {"syncing the index", FileOp::kSync, 1, "SYSMSG.IDX", false, false},
      {"closing the index", FileOp::kClose, 1, "SYSMSG.IDX", false, false},
      {"renaming the index", FileOp::kRename, 1, "SYSMSG.IDX", false, false},
      {"opening the index's folder", FileOp::kOpen, 1, "SYSMSG.IDX", true,
       false},
      {"syncing the index's folder", FileOp::kSync, 2, "SYSMSG.IDX", true,
       false},
      {"writing the list", FileOp::kWrite, 2, "SQUISH.CFG", true, false},
      {"syncing the list", FileOp::kSync, 3, "SQUISH.CFG", true, false},
      {"closing the list", FileOp::kClose, 3, "SQUISH.CFG", true, false},
      {"renaming the list", FileOp::kRename, 2, "SQUISH.CFG", true, false},
      {"syncing the list's folder", FileOp::kSync, 4, "SQUISH.CFG", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    write_file(board.dir.file("SYSMSG.IDX"), "old index");
    write_file(board.dir.file("SQUISH.CFG"), "old list\r\n");
    FaultEnv env;
    bool armed = false;
    env.before = [&](FileOp op, int, const char*) {
      if (op == FileOp::kSync && !armed) {
        armed = true;  // this sync of the records is not counted
        env.inject(c.op, c.op == FileOp::kSync ? c.nth + 1 : c.nth, EIO);
      }
    };
    int status;
    std::string out = board.run({"-c" + board.dir.file("SYSMSG.DAT"),
                                 "-s" + board.dir.file("SQUISH.CFG"), c.more},
                                &status, env);
    EXPECT_EQ(status, 2);
    std::string named = "/" + std::string(c.names) + ": Input/output error\n";
    EXPECT_NE(out.find(named), std::string::npos) << out;
    EXPECT_EQ(out.find("SQUISH.CFG left as it was.\n") != std::string::npos,
              !c.squish_new)
        << out;
    EXPECT_EQ(out.find(" Done."), std::string::npos) << out;
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
              c.index_new
                  ? expected_index(read_file(board.dir.file("SYSMSG.DAT")))
                  : "old index");
    EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")),
              c.squish_new ? kSquishLines : "old list\r\n");
    EXPECT_EQ(
        list_folder(board.dir.path()),
        (std::vector<std::string>{"SQUISH.CFG", "SYSMSG.DAT", "SYSMSG.IDX"}));
  }
}

// The records reach the disk before the index that describes them, and the
// index's bytes before its name: a power loss at any point leaves an index
// that matches records on disk.
TEST(Rebuild, RecordsAreSyncedBeforeTheIndexIsRenamed) {
  Board board;
  write_file(board.dir.file("SYSMSG.IDX"), "old index");
  FaultEnv env;
  std::vector<std::string> steps;
  env.before = [&](FileOp op, int fd, const char* path) {
    if (op == FileOp::kSync) {
      char name[4096] = {};
      std::string link = "/proc/self/fd/" + std::to_string(fd);
      ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
      std::string file(name, n > 0 ? size_t(n) : 0);
      file = file == board.dir.path() ? "<folder>"
                                      : file.substr(file.rfind('/') + 1, 19);
      steps.push_back("sync " + file);
    } else if (op == FileOp::kRename) {
      steps.push_back("rename to " + std::string(std::strrchr(path, '/') + 1));
    }
  };
  int status;
  board.run({"-c" + board.dir.file("SYSMSG.DAT"), "-rN"}, &status, env);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "sync SYSMSG.DAT", "sync SYSMSG.IDX.korvane-",
                       "rename to SYSMSG.IDX", "sync <folder>"}));
}

// Where the file system offers no locks, the run goes on.
TEST(Rebuild, RunsWhereTheFileSystemHasNoLocks) {
  Board board;
  write_file(board.dir.file("SYSMSG.IDX"), "old index");
  FaultEnv env;
  env.inject(FileOp::kLock, 1, ENOLCK);
  int status;
  std::string out =
      board.run({"-c" + board.dir.file("SYSMSG.DAT"), "-rN"}, &status, env);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(read_file(board.dir.file("SYSMSG.DAT")), board.config_bytes);
}

}  // namespace
