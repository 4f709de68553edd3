// The index and the Squish list rebuilt at the end of a whole run, in this
// process, with the file calls going through a FaultEnv.  That replaced
// files keep their permission bits and owners is in rebuild_posix_test.cc.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "board_bytes.h"
#include "fault_env.h"
#include "rebuild_board.h"
#include "run.h"
#include "test_util.h"

namespace {

// Redirected, the pass shows no progress line for an area without a
// description, and nothing is overwritten with blanks.
const std::string kHead = "\n\nWriting Index. . .";

TEST(Rebuild, ReplacesTheIndexAndTheList) {
  Board board;
  write_file(board.dir.file("sysmsg.idx"), std::string(200, '\xee'));
  write_file(board.dir.file("Squish.Cfg"), kOldList);
  FaultEnv env;
  int status;
  std::string out = board.run({"-c" + board.dir.file("SysMsg.Dat"),
                               "-s" + board.dir.file("SQUISH.CFG")},
                              &status, env);
  EXPECT_EQ(status, 0) << out;
  // No field set: the run rebuilds the files, and says what they hold.  The
  // list's name as typed, the index's as derived from the name typed.
  EXPECT_EQ(out, kHead + " (& writing " + board.dir.path() +
                     "/SQUISH.CFG). . . Done.\n"
                     "\n0 of 3 areas changed.\n"
                     "Index " +
                     board.dir.path() +
                     "/SysMsg.IDX holds 3 entries (66 bytes).\n"
                     "Squish list " +
                     board.dir.path() +
                     "/SQUISH.CFG: 2 lines added, 1 kept as it was.\n");
  // Cut to the records: entries beyond them described areas that are gone.
  EXPECT_EQ(read_file(board.dir.file("sysmsg.idx")),
            expected_index(board.config_bytes));
  // The old list's area the board does not carry stays, where it was.
  EXPECT_EQ(read_file(board.dir.file("Squish.Cfg")), kOldList + kSquishLines);
  EXPECT_EQ(
      list_folder(board.dir.path()),
      (std::vector<std::string>{"SYSMSG.DAT", "Squish.Cfg", "sysmsg.idx"}));
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), board.config_bytes);
}

// A board that gives the list no line leaves its lines as they were: they
// are areas the board does not carry.
TEST(Rebuild, ABoardWithNoLinesKeepsTheListsOwn) {
  Board board;
  write_file(board.dir.file("SYSMSG.DAT"), "");
  write_file(board.dir.file("SYSMSG.IDX"), "old");
  write_file(board.dir.file("SQUISH.CFG"), kOldList);
  FaultEnv env;
  int status;
  board.run({"-c" + board.dir.file("SYSMSG.DAT"),
             "-s" + board.dir.file("SQUISH.CFG")},
            &status, env);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")), "");
  EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")), kOldList);
}

// A FaultEnv that knows the files it opened and the temporary files it
// made, by descriptor, and whether a sync is of a folder's.
class TrackingEnv : public FaultEnv {
 public:
  std::map<int, std::string> temps;
  std::map<int, std::string> files;
  bool syncing_folder = false;  // within sync_folder(), the hook's call too
  int open(platform::Folder at, const char* name,
           platform::OpenFor mode) override {
    int fd = FaultEnv::open(at, name, mode);
    if (fd >= 0) {
      files[fd] = name;
    }
    return fd;
  }
  int make_temp(platform::Folder at, std::string* name) override {
    int fd = FaultEnv::make_temp(at, name);
    if (fd >= 0) {
      temps[fd] = *name;
    }
    return fd;
  }
  int sync_folder(platform::Folder at) override {
    syncing_folder = true;
    int result = FaultEnv::sync_folder(at);
    syncing_folder = false;
    return result;
  }
  int close(int fd) override {
    int result = FaultEnv::close(fd);
    temps.erase(fd);  // the number may serve another file next
    files.erase(fd);
    return result;
  }
};

// Which file of the rebuild a call is on: "index" or "list" for the
// temporary file made for it (or, for a rename, its target), "folder" for
// the sync of a folder (the board's: every file of the run is in it), else
// "".
std::string file_of(const TrackingEnv& env, FileOp op, int fd,
                    const char* path) {
  if (op == FileOp::kSync && env.syncing_folder) {
    return "folder";
  }
  std::string name;
  if (path && op == FileOp::kRename) {
    name = path;
  } else if (auto it = env.temps.find(fd); it != env.temps.end()) {
    name = it->second;
  } else {
    return "";
  }
  // Files are named in their folder, by their names alone.
  std::string base = name.substr(name.rfind('/') + 1);
  if (base.rfind("SYSMSG.IDX", 0) == 0) {
    return "index";
  }
  if (base.rfind("SQUISH.CFG", 0) == 0) {
    return "list";
  }
  return "";
}

// Each failure stops the rebuild and names the file.  A file whose rename
// had not happened is left as it was; one renamed into place whose folder
// could not be synced is reported all the same.  No temporary file is left.
TEST(Rebuild, FailuresAreReportedAndLeaveFilesOldOrNew) {
  struct Case {
    const char* name;
    FileOp op;
    const char* file;   // as file_of() names it
    int nth;            // of the calls of `op` on that file
    const char* names;  // which file the message must name
    bool index_new;
    bool squish_new;
  } cases[] = {
      {"writing the index", FileOp::kWrite, "index", 1, "SYSMSG.IDX", false,
       false},
      {"cutting the index", FileOp::kSetLength, "index", 1, "SYSMSG.IDX", false,
       false},
      {"syncing the index", FileOp::kSync, "index", 1, "SYSMSG.IDX", false,
       false},
      {"closing the index", FileOp::kClose, "index", 1, "SYSMSG.IDX", false,
       false},
      {"renaming the index", FileOp::kRename, "index", 1, "SYSMSG.IDX", false,
       false},
      {"syncing the index's folder", FileOp::kSync, "folder", 1, "SYSMSG.IDX",
       true, false},
      {"writing the list", FileOp::kWrite, "list", 1, "SQUISH.CFG", true,
       false},
      {"syncing the list", FileOp::kSync, "list", 1, "SQUISH.CFG", true, false},
      {"closing the list", FileOp::kClose, "list", 1, "SQUISH.CFG", true,
       false},
      {"renaming the list", FileOp::kRename, "list", 1, "SQUISH.CFG", true,
       false},
      {"syncing the list's folder", FileOp::kSync, "folder", 2, "SQUISH.CFG",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    write_file(board.dir.file("SYSMSG.IDX"), "old index");
    write_file(board.dir.file("SQUISH.CFG"), kOldList);
    TrackingEnv env;
    int seen = 0;
    env.before = [&](FileOp op, int fd, const char* path) {
      if (op == c.op && file_of(env, op, fd, path) == c.file &&
          ++seen == c.nth) {
        env.inject(op, 1, EIO);  // this very call
      }
    };
    int status;
    std::string errors;
    std::string out = board.run({"-c" + board.dir.file("SYSMSG.DAT"),
                                 "-s" + board.dir.file("SQUISH.CFG"), "-q"},
                                &status, env, &errors);
    EXPECT_GE(seen, c.nth);
    EXPECT_EQ(status, 2);
    std::string named =
        "\nError writing " + board.dir.file(c.names) + ": Input/output error\n";
    EXPECT_EQ(errors.find(named), 0u) << errors;
    EXPECT_EQ(errors.find("\nSquish area list " + board.dir.file("SQUISH.CFG") +
                          " left as it was.\n") != std::string::npos,
              !c.squish_new)
        << errors;
    EXPECT_EQ(out.find(" Done."), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
              c.index_new
                  ? expected_index(read_file(board.dir.file("SYSMSG.DAT")))
                  : "old index");
    EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")),
              c.squish_new ? kOldList + kSquishLines : kOldList);
    EXPECT_EQ(
        list_folder(board.dir.path()),
        (std::vector<std::string>{"SQUISH.CFG", "SYSMSG.DAT", "SYSMSG.IDX"}));
  }
}

// When the records may not have reached the disk, the index and the list
// stay as they were: they must never describe records the disk lacks.
TEST(Rebuild, RecordsNotSyncedLeaveTheIndexAndTheList) {
  Board board;
  write_file(board.dir.file("SYSMSG.IDX"), "old index");
  write_file(board.dir.file("SQUISH.CFG"), kOldList);
  FaultEnv env;
  env.inject(FileOp::kSync, 1, EIO);
  int status;
  std::string errors;
  std::string out = board.run({"-c" + board.dir.file("SYSMSG.DAT"),
                               "-s" + board.dir.file("SQUISH.CFG"), "-q"},
                              &status, env, &errors);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(errors, "\nError writing " + board.dir.file("SYSMSG.DAT") +
                        ": Input/output error\n"
                        "\nSquish area list " +
                        board.dir.file("SQUISH.CFG") + " left as it was.\n");
  EXPECT_EQ(out.find("Writing Index"), std::string::npos) << out;
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")), "old index");
  EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")), kOldList);
  EXPECT_EQ(
      list_folder(board.dir.path()),
      (std::vector<std::string>{"SQUISH.CFG", "SYSMSG.DAT", "SYSMSG.IDX"}));
}

// A write of the records that fails stops the pass; the records are read
// again, and the index and the list describe them as they stand on disk.
// Should that read fail too, both stay as they were.
TEST(Rebuild, AfterAFailedRecordWriteTheIndexDescribesTheDisk) {
  // Records 0 and 2 get a read level, record 1 has one: two writes.
  RecordFields a;
  a.tag = "A";
  a.base_path = "msg/a";
  RecordFields b = a;
  b.tag = "B";
  b.read_level = 0x40;
  RecordFields c = a;
  c.tag = "C";
  std::string dat =
      records_bytes({make_record(a), make_record(b), make_record(c)});
  for (bool reread_fails : {false, true}) {
    SCOPED_TRACE(reread_fails ? "the read fails too" : "the read succeeds");
    TempDir dir;
    write_file(dir.file("SYSMSG.DAT"), dat);
    write_file(dir.file("SYSMSG.IDX"), "old index");
    write_file(dir.file("SQUISH.CFG"), kOldList);
    FaultEnv env;
    env.inject(FileOp::kWrite, 1, ENOSPC);
    env.before = [&](FileOp op, int, const char*) {
      if (op == FileOp::kWrite && reread_fails) {
        env.inject(FileOp::kRead, 1, EIO);
      }
    };
    std::vector<std::string> args = {"korvane", "-c" + dir.file("SYSMSG.DAT"),
                                     "-s" + dir.file("SQUISH.CFG"), "-rN"};
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
      argv.push_back(arg.c_str());
    }
    ScriptedKeys keys("y");
    CapturedOutput out;
    int status = run_korvane(int(argv.size()), argv.data(), env);
    EXPECT_EQ(status, 2);
    std::string config = dir.file("SYSMSG.DAT");
    std::string errors =
        "\nError writing " + config + ": No space left on device\n";
    if (reread_fails) {
      errors += "\nError reading " + config +
                ": Input/output error\n"
                "\nSquish area list " +
                dir.file("SQUISH.CFG") + " left as it was.\n";
    }
    EXPECT_EQ(out.errors(), errors);
    EXPECT_EQ(read_file(config), dat) << "the first write failed";
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")),
              reread_fails ? "old index" : expected_index(dat));
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")),
              reread_fails ? kOldList
                           : kOldList +
                                 "LocalArea A MSG/A \r\nLocalArea B MSG/A \r\n"
                                 "LocalArea C MSG/A \r\n");
    EXPECT_EQ(
        list_folder(dir.path()),
        (std::vector<std::string>{"SQUISH.CFG", "SYSMSG.DAT", "SYSMSG.IDX"}));
  }
}

// The records reach the disk before the index that describes them, and the
// index's bytes before its name: a power loss at any point leaves an index
// that matches records on disk.
TEST(Rebuild, RecordsAreSyncedBeforeTheIndexIsRenamed) {
  // An index made where there was none goes in place as a replaced one.
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an index replaced" : "an index made");
    Board board;
    if (exists) {
      write_file(board.dir.file("SYSMSG.IDX"), "old index");
    }
    TrackingEnv env;
    std::vector<std::string> steps;
    env.before = [&](FileOp op, int fd, const char* path) {
      if (op == FileOp::kSync) {
        std::string file = env.syncing_folder    ? "<folder>"
                           : env.files.count(fd) ? env.files[fd]
                           : env.temps.count(fd) ? env.temps[fd]
                                                 : "<unknown>";
        steps.push_back("sync " + file.substr(file.rfind('/') + 1, 19));
      } else if (op == FileOp::kRename) {
        std::string name = path;
        steps.push_back("rename to " + name.substr(name.rfind('/') + 1));
      }
    };
    int status;
    board.run({"-c" + board.dir.file("SYSMSG.DAT"), "-rN"}, &status, env);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "sync SYSMSG.DAT", "sync SYSMSG.IDX.korvane-",
                         "rename to SYSMSG.IDX", "sync <folder>"}));
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
              expected_index(read_file(board.dir.file("SYSMSG.DAT"))));
    EXPECT_EQ(list_folder(board.dir.path()),
              (std::vector<std::string>{"SYSMSG.DAT", "SYSMSG.IDX"}));
  }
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

namespace {

// A second run that changed nothing still replaced the index and the Squish
// list (a new inode and time), so that a tosser or a backup tool watching
// them saw a change that did not happen.  A file whose new bytes are those
// it holds is now neither replaced nor touched, its temporary file goes
// (and one a killed run left beside it, or beside the backup a run without
// -b makes none of), and the count says so.
TEST(Rebuild, AFileAlreadyAsTheRecordsSayIsLeftAlone) {
  Board board;
  const std::string index = expected_index(board.config_bytes);
  const std::string list = kOldList + kSquishLines;  // as a run leaves it
  const std::string p = board.dir.path() + "/";
  const std::string index_already = "Index " + p +
                                    "SYSMSG.IDX is already as the records "
                                    "say (3 entries, 66 bytes).\n";
  const std::string list_already =
      "Squish list " + p +
      "SQUISH.CFG: every line already as the records say.\n";
  struct Case {
    const char* name;
    std::string idx, squish;
    std::string count;  // after " Done.\n\n0 of 3 areas changed.\n"
  } cases[] = {
      {"both already", index, list, index_already + list_already},
      {"the index already", index, kOldList,
       index_already + "Squish list " + p +
           "SQUISH.CFG: 2 lines added, 1 kept as it was.\n"},
      {"the list already", "an old index", list,
       "Index " + p + "SYSMSG.IDX holds 3 entries (66 bytes).\n" +
           list_already},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir& dir = board.dir;
    write_file(dir.file("SYSMSG.IDX"), c.idx);
    write_file(dir.file("SQUISH.CFG"), c.squish);
    write_file(dir.file("SYSMSG.IDX.korvane-AAAAAA"), "left by a kill");
    // A -b run killed before its copy of the file took the backup's name.
    write_file(dir.file("SYSMSG.BAK.korvane-AAAAAA"), board.config_bytes);
    EntryState idx = entry_state(dir.file("SYSMSG.IDX"));
    EntryState squish = entry_state(dir.file("SQUISH.CFG"));
    FaultEnv env;
    std::vector<std::string> renamed;
    env.before = [&](FileOp op, int, const char* path) {
      if (op == FileOp::kRename) {
        renamed.push_back(path);
      }
    };
    int status;
    std::string out = board.run(
        {"-c" + dir.file("SYSMSG.DAT"), "-s" + dir.file("SQUISH.CFG")}, &status,
        env);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(" Done.\n\n0 of 3 areas changed.\n" + c.count),
              std::string::npos)
        << out;
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), index);
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), list);
    bool idx_left = c.idx == index, squish_left = c.squish == list;
    EXPECT_EQ(entry_state(dir.file("SYSMSG.IDX")) == idx, idx_left);
    EXPECT_EQ(entry_state(dir.file("SQUISH.CFG")) == squish, squish_left);
    std::vector<std::string> replaced;
    if (!idx_left) {
      replaced.push_back("SYSMSG.IDX");
    }
    if (!squish_left) {
      replaced.push_back("SQUISH.CFG");
    }
    EXPECT_EQ(renamed, replaced);
    EXPECT_EQ(
        list_folder(dir.path()),
        (std::vector<std::string>{"SQUISH.CFG", "SYSMSG.DAT", "SYSMSG.IDX"}))
        << "no temporary file left, the killed run's neither";
  }
}

}  // namespace
