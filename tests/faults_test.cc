// A whole run with each file operation failing in turn: nothing may be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>

#include "base/text.h"
#include "board_bytes.h"
#include "fault_env.h"
#include "platform/console.h"
#include "run.h"
#include "test_util.h"

namespace {

const char kNone[] = "<none>";

// The board's files, and its backups: the newest of each kept file and the
// older ones by number; kNone where there is no such file.
struct Files {
  std::string dat, idx, na, squish;
  std::string bak = kNone, b01 = kNone, b02 = kNone;
  std::string squish_bak = kNone, squish_b02 = kNone;
};

// The backups by name, as the run's files hold them.
const std::pair<const char*, std::string Files::*> kBackupFiles[] = {
    {"SYSMSG.BAK", &Files::bak},        {"SYSMSG.B01", &Files::b01},
    {"SYSMSG.B02", &Files::b02},        {"SQUISH.BAK", &Files::squish_bak},
    {"SQUISH.B02", &Files::squish_b02},
};

Files board_files() {
  Files f;
  std::vector<AreaRecord> records;
  // Over two batches of records, so that faults fall after records were
  // handed out and written.
  const int kAreas = 1124;  // over two batches of written records
  for (int i = 0; i < kAreas; ++i) {
    RecordFields fields;
    fields.tag = "AREA." + std::to_string(i);
    fields.base_path = "msg\\a" + std::to_string(i);
    fields.area_attributes = uint8_t(i % 4);
    fields.area_number = uint16_t(i + 1);
    records.push_back(make_record(fields));
  }
  f.dat = records_bytes(records) + "tail";
  f.idx = std::string(size_t(kAreas) * 22 + 40, '\x5a');
  for (int i = 0; i < kAreas; i += 2) {
    f.na += "area." + std::to_string(i) + "\tArea number " + std::to_string(i) +
            "\r\n";
  }
  f.squish = "EchoArea OLD.LIST MSG\\OLD\r\n";
  // Backups of earlier runs: the newest of each file differs from it, so
  // the run renames them to the next number after SYSMSG.B01.
  f.bak = f.dat.substr(512) + "an earlier board";
  f.b01 = "an older board still";
  f.squish_bak = "EchoArea OLDER.LIST MSG\\OLDER\r\n";
  return f;
}

void lay_out(const TempDir& dir, const Files& f) {
  write_file(dir.file("SYSMSG.DAT"), f.dat);
  write_file(dir.file("SYSMSG.IDX"), f.idx);
  write_file(dir.file("FIDONET.NA"), f.na);
  write_file(dir.file("SQUISH.CFG"), f.squish);
  for (const auto& [name, file] : kBackupFiles) {
    if (f.*file != kNone) {
      write_file(dir.file(name), f.*file);
    }
  }
}

Files read_back(const TempDir& dir) {
  Files f{read_file(dir.file("SYSMSG.DAT")), read_file(dir.file("SYSMSG.IDX")),
          read_file(dir.file("FIDONET.NA")), read_file(dir.file("SQUISH.CFG"))};
  for (const auto& [name, file] : kBackupFiles) {
    f.*file = file_exists(dir.file(name)) ? read_file(dir.file(name)) : kNone;
  }
  return f;
}

// What a run on a board of run_on() tells before its prompt of the
// temporary file laid out as a killed run's, and of the newest backup when
// there is one.
std::string told_of_kill(const TempDir& dir, bool backup = true) {
  return earlier_run_sentence(dir.path(), dir.file("SYSMSG.DAT"),
                              {dir.file("SQUISH.CFG.korvane-AAAAAA")},
                              backup ? dir.file("SYSMSG.BAK") : "");
}

// What a faulted run is: a -b -s run, or an undo with -s.
enum class Kind { kRun, kUndo };

// Lays out `f` in `dir` and runs a `kind` on it; `*laid_out` is the folder
// as it was before the run.
Files run_on(const TempDir& dir, const Files& f, std::string* output,
             int* status, FaultEnv& env,
             std::map<std::string, EntryState>* laid_out = nullptr,
             Kind kind = Kind::kRun) {
  lay_out(dir, f);
  // One left by a killed run, which the run removes.
  write_file(dir.file("SQUISH.CFG.korvane-AAAAAA"), "left by a kill");
  if (laid_out) {
    *laid_out = snapshot(dir);
  }
  std::string c = "-c" + dir.file("SYSMSG.DAT");
  std::string d = "-d" + dir.file("FIDONET.NA");
  std::string s = "-s" + dir.file("SQUISH.CFG");
  std::vector<const char*> argv = {"korvane", c.c_str(), d.c_str(), "-q",
                                   "-rN",     s.c_str(), "-b"};
  if (kind == Kind::kUndo) {
    argv = {"korvane", c.c_str(), s.c_str(), "--undo"};
  }
  ScriptedKeys keys("y");
  CapturedOutput out;
  CapturedErrors err;
  *status = run_korvane(int(argv.size()), argv.data(), env);
  *output = err.text();
  return read_back(dir);
}

// Each piece of `got` is old or new, and the size is the old or new one.
bool wholly_old_or_new(const std::string& got, const std::string& old_bytes,
                       const std::string& new_bytes, size_t unit) {
  return (got.size() == old_bytes.size() || got.size() == new_bytes.size()) &&
         pieces_match(got, old_bytes, new_bytes, unit);
}

// The run's first problem message names one of the board's files, as
// typed.
bool names_a_file(const std::string& out, const TempDir& dir) {
  size_t at = std::string::npos;
  for (const char* mark :
       {"\nError ", "\nUnable to open ", "\nUnable to write ",
        "\nUnable to replace ", "\nNot enough room to write ",
        "\nUnable to make room for ", "\nUnable to rename ",
        "\nUnable to look for "}) {
    at = std::min(at, out.find(mark));
  }
  // A message that starts with the file's name ("SYSMSG.IDX cannot keep
  // its owner ...").
  at = std::min(at, out.find("\n" + dir.path() + "/"));
  if (at == std::string::npos) {
    return false;
  }
  size_t end = out.find('\n', at + 1);
  std::string message =
      out.substr(at, end == std::string::npos ? end : end - at);
  for (const char* name :
       {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA", "SQUISH.CFG", "SYSMSG.BAK",
        "SQUISH.BAK", "SYSMSG.B03", "SYSMSG.B04", "SQUISH.B03", "SQUISH.B04"}) {
    if (message.find(dir.file(name)) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(Faults, EachFileOperationFailingInTurnLosesNothing) {
  Files before = board_files();
  Files after;
  FaultEnv counting;
  {
    TempDir dir;
    std::string out;
    int status;
    after = run_on(dir, before, &out, &status, counting);
    ASSERT_EQ(status, 0) << out;
    EXPECT_FALSE(file_exists(dir.file("SQUISH.CFG.korvane-AAAAAA")))
        << "a clean run removes what a killed one left";
    // Each file's backup there became number 2, and the new one is the
    // file as it was.
    EXPECT_EQ(after.bak, before.dat);
    EXPECT_EQ(after.b01, before.b01);
    EXPECT_EQ(after.b02, before.bak);
    EXPECT_EQ(after.squish_bak, before.squish);
    EXPECT_EQ(after.squish_b02, before.squish_bak);
  }
  const std::vector<std::string> kBoard = {
      "FIDONET.NA", "SQUISH.B02", "SQUISH.BAK", "SQUISH.CFG", "SYSMSG.B01",
      "SYSMSG.B02", "SYSMSG.BAK", "SYSMSG.DAT", "SYSMSG.IDX"};
  int runs = 0;
  int passed_over = 0;
  for (int op = 0; op < kFileOpCount; ++op) {
    // A lock that fails means no locks: the run goes on.  Asking whether a
    // file may be written, and how much space a file system has, is for a
    // preview.
    FileOp which = FileOp(op);
    if (which == FileOp::kLock || which == FileOp::kMayWrite ||
        which == FileOp::kFreeSpace) {
      continue;
    }
    // Only a symbolic link is read, and this board has none.
    if (which == FileOp::kLink) {
      continue;
    }
    int count = counting.calls(which);
    ASSERT_GT(count, 0) << kFileOpNames[op] << " is never called";
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(std::string(kFileOpNames[op]) + " call " +
                   std::to_string(nth));
      TempDir dir;
      std::string out;
      int status;
      FaultEnv env;
      env.inject(FileOp(op), nth, EIO);
      std::map<std::string, EntryState> laid_out;
      Files got = run_on(dir, before, &out, &status, env, &laid_out);
      ++runs;
      // A failure on the way of the bytes themselves is always reported.
      bool data = which == FileOp::kWrite || which == FileOp::kSync ||
                  which == FileOp::kRename || which == FileOp::kAllocate ||
                  which == FileOp::kSetLength || which == FileOp::kPermissions;
      if (data) {
        EXPECT_NE(status, 0)
            << "a failed " << kFileOpNames[op] << " reported as success";
      }
      if (status == 0) {
        // A failure the run may pass over (closing a file it only read, or
        // a folder) must cost nothing: every file is as a clean run left it.
        ++passed_over;
        EXPECT_EQ(got.dat, after.dat);
        EXPECT_EQ(got.idx, after.idx);
        EXPECT_EQ(got.squish, after.squish);
        for (const auto& [name, file] : kBackupFiles) {
          EXPECT_EQ(got.*file, after.*file) << name;
        }
      } else {
        EXPECT_TRUE(status == 1 || status == 2) << out;
        EXPECT_TRUE(names_a_file(out, dir)) << out;
      }
      if (status == 1) {
        // Stopped before anything changed: every entry of the folder is as
        // it was, its bytes, inode and time, the backups renamed back.
        EXPECT_EQ(snapshot(dir), laid_out) << out;
      }
      // Records change only once every backup is whole, and the older
      // backups have their numbers.
      if (got.dat != before.dat) {
        EXPECT_EQ(got.bak, before.dat);
        EXPECT_EQ(got.b02, before.bak);
        EXPECT_EQ(got.squish_bak, before.squish);
        EXPECT_EQ(got.squish_b02, before.squish_bak);
      }
      // No backup is ever lost: each is under its name or its number.
      EXPECT_EQ(got.b01, before.b01);
      EXPECT_TRUE(got.bak == before.bak || got.b02 == before.bak);
      EXPECT_TRUE(got.squish_bak == before.squish_bak ||
                  got.squish_b02 == before.squish_bak);
      EXPECT_TRUE(wholly_old_or_new(got.dat, before.dat, after.dat, 512));
      // The index is the old one, or the one of the records as they now
      // stand (the update may have stopped part of the way): never a mix.
      EXPECT_TRUE(got.idx == before.idx || got.idx == expected_index(got.dat));
      EXPECT_TRUE(got.squish == before.squish || got.squish == after.squish);
      EXPECT_EQ(got.na, before.na);
      std::vector<std::string> names = list_folder(dir.path());
      // A left-over file that could not be removed is only left over.
      names.erase(
          std::remove(names.begin(), names.end(), "SQUISH.CFG.korvane-AAAAAA"),
          names.end());
      for (const std::string& name : names) {
        EXPECT_NE(std::find(kBoard.begin(), kBoard.end(), name), kBoard.end())
            << name << ": no temporary file is left behind";
      }
      // A rerun without faults repairs everything.
      if (nth == count || nth == 1) {
        std::string again;
        FaultEnv plain;
        Files repaired = run_on(dir, got, &again, &status, plain);
        EXPECT_EQ(status, 0) << again;
        EXPECT_EQ(repaired.idx, after.idx);
        EXPECT_EQ(repaired.squish, after.squish);
      }
    }
  }
  EXPECT_GT(runs, 10);
  EXPECT_GT(passed_over, 0) << "some calls' failures cost nothing";
}

// The rename of an older backup to its number refused: the run stops
// before any record changes, and what it did before is undone, so that
// every entry of the folder is as it was.
TEST(Faults, ARefusedRenameOfAnOlderBackupLeavesEveryFileAsItWas) {
  Files before = board_files();
  // The renames of a clean run, by the new name, in their order.
  std::vector<std::string> renames;
  {
    TempDir dir;
    FaultEnv counting;
    counting.before = [&](FileOp op, int, const char* path) {
      if (op == FileOp::kRename) {
        renames.push_back(path);
      }
    };
    std::string out;
    int status;
    run_on(dir, before, &out, &status, counting);
    ASSERT_EQ(status, 0) << out;
  }
  struct Case {
    const char* older;   // the rename refused, by its new name
    const char* backup;  // its old name
    int err;
  } cases[] = {
      {"SYSMSG.B02", "SYSMSG.BAK", EIO},
      {"SQUISH.B02", "SQUISH.BAK", EIO},
      {"SQUISH.B02", "SQUISH.BAK", EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.older);
    auto at = std::find(renames.begin(), renames.end(), c.older);
    ASSERT_NE(at, renames.end());
    TempDir dir;
    FaultEnv env;
    env.inject(FileOp::kRename, int(at - renames.begin()) + 1, c.err);
    std::string out;
    int status;
    std::map<std::string, EntryState> laid_out;
    run_on(dir, before, &out, &status, env, &laid_out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, told_of_kill(dir) + "\nUnable to rename " +
                       dir.file(c.backup) + " to " + dir.file(c.older) + " (" +
                       std::strerror(c.err) + ").\n");
    EXPECT_EQ(snapshot(dir), laid_out);
  }
}

// When even putting the first backup back under its name fails, the run
// says where it is, and still no backup is lost and no record changed.
TEST(Faults, ABackupThatCannotGoBackIsNamed) {
  Files before = board_files();
  TempDir dir;
  FaultEnv env;
  bool refused = false;
  // From the hook, the call about to be made is the one that fails.
  env.before = [&](FileOp op, int, const char* path) {
    if (op != FileOp::kRename) {
      return;
    }
    if (std::string(path) == "SQUISH.B02") {
      refused = true;
      env.inject(FileOp::kRename, 1, EIO);
    } else if (refused && std::string(path) == "SYSMSG.BAK") {
      env.inject(FileOp::kRename, 1, EACCES);
    }
  };
  std::string out;
  int status;
  Files got = run_on(dir, before, &out, &status, env);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, told_of_kill(dir) + "\nUnable to rename " +
                     dir.file("SQUISH.BAK") + " to " + dir.file("SQUISH.B02") +
                     " (Input/output error).\n" + "\nUnable to rename " +
                     dir.file("SYSMSG.B02") + " back to " +
                     dir.file("SYSMSG.BAK") + " (Permission denied).\n");
  EXPECT_EQ(got.dat, before.dat);
  EXPECT_EQ(got.idx, before.idx);
  EXPECT_EQ(got.squish, before.squish);
  EXPECT_EQ(got.b02, before.bak);
  EXPECT_EQ(got.bak, before.dat) << "a copy of the file, as it still is";
  EXPECT_EQ(got.squish_bak, before.squish_bak);
  EXPECT_EQ(got.squish_b02, kNone);
}

// An undo with each file operation failing in turn: the file as it is is
// kept before any record changes, each record is the file's or the
// backup's, the index is of the records as they stand, and no backup is
// ever lost.
TEST(Faults, EachFileOperationFailingInTurnLosesNothingInAnUndo) {
  // The board as a -b -s run left it: its backup is the file before.
  Files run_before = board_files();
  Files before;
  {
    TempDir dir;
    std::string out;
    int status;
    FaultEnv plain;
    before = run_on(dir, run_before, &out, &status, plain);
    ASSERT_EQ(status, 0) << out;
  }
  ASSERT_EQ(before.bak, run_before.dat);
  Files after;
  FaultEnv counting;
  {
    TempDir dir;
    std::string out;
    int status;
    after = run_on(dir, before, &out, &status, counting, nullptr, Kind::kUndo);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(after.dat, before.bak) << "the backup put back";
    EXPECT_EQ(after.bak, before.dat) << "the file as it was kept";
    EXPECT_EQ(after.idx, expected_index(after.dat));
    EXPECT_EQ(read_file(dir.file("SYSMSG.B03")), before.bak);
  }
  int runs = 0;
  for (int op = 0; op < kFileOpCount; ++op) {
    FileOp which = FileOp(op);
    if (which == FileOp::kLock || which == FileOp::kMayWrite ||
        which == FileOp::kFreeSpace || which == FileOp::kLink) {
      continue;
    }
    int count = counting.calls(which);
    ASSERT_GT(count, 0) << kFileOpNames[op] << " is never called";
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(std::string(kFileOpNames[op]) + " call " +
                   std::to_string(nth));
      TempDir dir;
      std::string out;
      int status;
      FaultEnv env;
      env.inject(which, nth, EIO);
      std::map<std::string, EntryState> laid_out;
      Files got =
          run_on(dir, before, &out, &status, env, &laid_out, Kind::kUndo);
      auto numbered = [&](const char* name) {
        return file_exists(dir.file(name)) ? read_file(dir.file(name)) : kNone;
      };
      std::string b03 = numbered("SYSMSG.B03");
      std::string b04 = numbered("SYSMSG.B04");
      ++runs;
      if (status == 0) {
        EXPECT_EQ(got.dat, after.dat);
        EXPECT_EQ(got.idx, after.idx);
        EXPECT_EQ(got.squish, after.squish);
        EXPECT_EQ(got.bak, after.bak);
        EXPECT_EQ(b03, before.bak);
        EXPECT_EQ(b04, kNone);
      } else {
        EXPECT_TRUE(status == 1 || status == 2) << out;
        EXPECT_TRUE(names_a_file(out, dir)) << out;
      }
      if (status == 1) {
        EXPECT_EQ(snapshot(dir), laid_out) << out;
      }
      // The file as it was is kept whole before a record changes: while the
      // records are put back under the number below the backup put back,
      // which stays the newest; then as the .BAK, the backup put back taking
      // the lower number (or keeping the higher when that rename failed).
      if (got.dat != before.dat) {
        EXPECT_TRUE(
            (got.bak == kNone && b03 == before.dat && b04 == before.bak) ||
            (got.bak == before.dat && b03 == before.bak) ||
            (got.bak == before.dat && b03 == kNone && b04 == before.bak))
            << out;
      }
      // No backup is lost, and no version of the file.
      EXPECT_TRUE(got.bak == before.bak || b03 == before.bak ||
                  b04 == before.bak);
      EXPECT_TRUE(got.dat == before.dat || got.bak == before.dat ||
                  b03 == before.dat);
      EXPECT_EQ(got.b01, before.b01);
      EXPECT_EQ(got.b02, before.b02);
      EXPECT_TRUE(wholly_old_or_new(got.dat, before.dat, after.dat, 512));
      EXPECT_TRUE(got.idx == before.idx || got.idx == expected_index(got.dat));
      EXPECT_TRUE(got.squish == before.squish || got.squish == after.squish);
      for (const std::string& name : list_folder(dir.path())) {
        EXPECT_EQ(name.find(".korvane-"), name == "SQUISH.CFG.korvane-AAAAAA"
                                              ? name.find(".korvane-")
                                              : std::string::npos)
            << name << ": no temporary file is left behind";
      }
    }
  }
  EXPECT_GT(runs, 10);
}

// Memory that cannot be had is caught in one place, with one message, and
// the status tells whether the files had begun to change.  Before the
// prompt (the space of the index's temporary file being taken) none has,
// and no temporary file is left; after it (the backup being written) the
// run reports a problem.
TEST(Faults, MemoryThatRunsOutEndsTheRunTruthfully) {
  // A board with no backup yet, so that the run makes the first.
  Files before = board_files();
  before.bak = before.b01 = before.squish_bak = kNone;
  struct Case {
    const char* name;
    FileOp op;  // the first such call finds no memory
    int status;
    bool told;  // the checks were done: the killed run's file was told
  } cases[] = {
      {"before the prompt, taking the index's space", FileOp::kAllocate, 1,
       false},
      {"after the prompt, writing the backup", FileOp::kWrite, 2, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FaultEnv env;
    bool thrown = false;
    env.before = [&](FileOp op, int, const char*) {
      if (op == c.op && !thrown) {
        thrown = true;
        throw std::bad_alloc();
      }
    };
    std::string out;
    int status;
    Files got = run_on(dir, before, &out, &status, env);
    ASSERT_TRUE(thrown) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(out, (c.told ? told_of_kill(dir, false) : "") +
                       "\nOut of memory: the run could not go on.\n")
        << c.name;
    EXPECT_EQ(got.dat, before.dat) << c.name;
    EXPECT_EQ(got.idx, before.idx) << c.name;
    EXPECT_EQ(got.squish, before.squish) << c.name;
    EXPECT_EQ(list_folder(dir.path()),
              (std::vector<std::string>{"FIDONET.NA", "SQUISH.CFG",
                                        "SQUISH.CFG.korvane-AAAAAA",
                                        "SYSMSG.DAT", "SYSMSG.IDX"}))
        << c.name << ": no temporary file is left behind, and no backup";
  }
}

// In a folder others can write, another program could put a file of its
// own in the place of the run's temporary file between its last write and
// the rename, which then put that file in place of the index (or the list,
// or the backup), and the run said it had written it, with status 0.  The
// name is now looked at after the rename.
TEST(Faults, AFileSwappedForTheTemporaryOneIsNoticed) {
  struct Case {
    const char* name;
    const char* file;  // the file whose temporary file is swapped
  } cases[] = {
      {"the index", "SYSMSG.IDX"},
      {"the Squish list", "SQUISH.CFG"},
      {"the backup", "SYSMSG.BAK"},
  };
  const char kIntruder[] = "another program's file\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    copy_demo_board(dir);
    write_file(dir.file("SQUISH.CFG"), "EchoArea OLD.LIST MSG\\OLD\r\n");
    std::string dat = read_file(dir.file("SYSMSG.DAT"));
    FaultEnv env;
    bool swapped = false;
    // At the rename of the temporary file, the intruder is renamed over it.
    env.before = [&](FileOp op, int, const char* path) {
      if (op != FileOp::kRename || swapped || !path ||
          path != std::string(c.file)) {
        return;
      }
      for (const std::string& name : list_folder(dir.path())) {
        if (name.rfind(std::string(c.file) + ".korvane-", 0) == 0) {
          write_file(dir.file("INTRUDER"), kIntruder);
          std::error_code failed;
          std::filesystem::rename(dir.file("INTRUDER"), dir.file(name), failed);
          swapped = !failed;
        }
      }
    };
    std::string config = "-c" + dir.file("SYSMSG.DAT");
    std::string list = "-d" + dir.file("FIDONET.NA");
    std::string squish = "-s" + dir.file("SQUISH.CFG");
    std::vector<const char*> argv = {"korvane", config.c_str(), list.c_str(),
                                     "-q",      squish.c_str(), "-b"};
    ScriptedKeys keys("y");
    CapturedOutput out;
    int status = run_korvane(int(argv.size()), argv.data(), env);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(status, 2);
    std::string message = "\n" + dir.file(c.file) +
                          " was replaced by another program during the run; "
                          "run Korvane again to rebuild it.\n";
    std::string errors = out.errors();
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    // Nothing tells of the file as the run's.
    std::string text = out.text();
    EXPECT_EQ(text.find(std::string(c.file) + " was "), std::string::npos)
        << text;
    EXPECT_EQ(text.find("areas changed"), std::string::npos) << text;
    if (std::string(c.file) == "SYSMSG.BAK") {
      // Before any record changed: the board stays as it was, and the
      // backup is taken back.
      EXPECT_EQ(read_file(dir.file("SYSMSG.DAT")), dat);
      EXPECT_FALSE(file_exists(dir.file("SYSMSG.BAK")));
    }
  }
}

// The board may write its configuration file while a run waits at its
// prompt: the lock holds other runs out, not the board.  The records read
// before the prompt, which the pass would write back, are then no longer
// the file's; the run used to write them over what the board wrote.  Now
// it stops, status 1, and every file is as the board left it.
TEST(Faults, AFileChangedWhileThePromptWaitsStopsTheRun) {
  if (KORVANE_TEST_WINDOWS) {
    GTEST_SKIP() << "on Windows the run holds the file open from its checks "
                    "on, sharing reading alone: no other program can write "
                    "it, or put another file in its place, meanwhile";
  }
  struct Case {
    const char* name;
    // Changes SYSMSG.DAT, `dat` as laid out, in `dir`.
    std::function<void(const TempDir& dir, const std::string& dat)> change;
  } cases[] = {
      {"a record rewritten in place",
       [](const TempDir& dir, const std::string& dat) {
         std::string changed = dat;
         changed[512 + 100] ^= 0x20;
         write_file(dir.file("SYSMSG.DAT"), changed);
       }},
      {"an area added",
       [](const TempDir& dir, const std::string& dat) {
         write_file(dir.file("SYSMSG.DAT"), dat + dat.substr(0, 512));
       }},
      {"cut short",
       [](const TempDir& dir, const std::string& dat) {
         write_file(dir.file("SYSMSG.DAT"), dat.substr(0, 1024));
       }},
      {"another file of the same bytes and time put in its place",
       [](const TempDir& dir, const std::string& dat) {
         write_file(dir.file("SYSMSG.NEW"), dat);
         set_modified_seconds(dir.file("SYSMSG.NEW"),
                              modified_seconds(dir.file("SYSMSG.DAT")));
         rename_file(dir.file("SYSMSG.NEW"), dir.file("SYSMSG.DAT"));
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Files laid = board_files();
    lay_out(dir, laid);
    // An hour ago, to the second: a write at the prompt gives it another
    // time whatever the clock's step.
    set_modified_seconds(dir.file("SYSMSG.DAT"),
                         modified_seconds(dir.file("SYSMSG.DAT")) - 3600);
    std::string c_arg = "-c" + dir.file("SYSMSG.DAT");
    std::string d_arg = "-d" + dir.file("FIDONET.NA");
    std::string s_arg = "-s" + dir.file("SQUISH.CFG");
    std::vector<const char*> argv = {"korvane", c_arg.c_str(), d_arg.c_str(),
                                     "-q",      "-rN",         s_arg.c_str(),
                                     "-b"};
    std::map<std::string, EntryState> before;
    int asked = 0;
    platform::set_key_source([&](bool) {
      if (asked++ == 0) {
        c.change(dir, laid.dat);
        // Less the run's own temporary files, which go with it.
        for (auto& [name, state] : snapshot(dir)) {
          if (name.find(".korvane-") == std::string::npos) {
            before.emplace(name, state);
          }
        }
      }
      return int('y');
    });
    CapturedOutput out;
    CapturedErrors err;
    FaultEnv env;
    int status = run_korvane(int(argv.size()), argv.data(), env);
    platform::set_key_source(nullptr);
    EXPECT_EQ(asked, 1) << c.name;
    EXPECT_EQ(status, 1) << c.name;
    std::string errors = err.text();
    EXPECT_NE(errors.find("\n" + dir.file("SYSMSG.DAT") +
                          " changed while the run waited at its prompt; "
                          "nothing was changed: run it again.\n"),
              std::string::npos)
        << c.name << ": " << errors;
    EXPECT_EQ(out.text().find(" Done."), std::string::npos) << c.name;
    // Every file, its bytes, identity and time, as the board left it.
    std::map<std::string, EntryState> after = snapshot(dir);
    EXPECT_EQ(after.size(), before.size()) << c.name;
    for (const auto& [name, state] : before) {
      auto it = after.find(name);
      ASSERT_NE(it, after.end()) << c.name << ": " << name;
      EXPECT_EQ(it->second.bytes, state.bytes) << c.name << ": " << name;
      EXPECT_EQ(it->second.inode, state.inode) << c.name << ": " << name;
      EXPECT_EQ(it->second.mtime_ns, state.mtime_ns) << c.name << ": " << name;
    }
  }
}

}  // namespace
