// A whole run with each file operation failing in turn: nothing may be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/text.h"
#include "board_bytes.h"
#include "fault_env.h"
#include "platform/console.h"
#include "run.h"
#include "test_util.h"

namespace {

struct Files {
  std::string dat, idx, na, squish, bak;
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
  return f;
}

// Diagnostics sent to a buffer for the life of the object.
class CapturedErrors {
 public:
  CapturedErrors() : stream_(open_memstream(&buffer_, &size_)) {
    platform::set_err(stream_);
  }
  ~CapturedErrors() {
    platform::set_err(nullptr);
    std::fclose(stream_);
    std::free(buffer_);
  }
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  FILE* stream_;
};

Files run_on(const TempDir& dir, const Files& f, std::string* output,
             int* status, FaultEnv& env) {
  write_file(dir.file("SYSMSG.DAT"), f.dat);
  write_file(dir.file("SYSMSG.IDX"), f.idx);
  write_file(dir.file("FIDONET.NA"), f.na);
  write_file(dir.file("SQUISH.CFG"), f.squish);
  // One left by a killed run, which the run removes.
  write_file(dir.file("SQUISH.CFG.korvane-AAAAAA"), "left by a kill");
  std::string c = "-c" + dir.file("SYSMSG.DAT");
  std::string d = "-d" + dir.file("FIDONET.NA");
  std::string s = "-s" + dir.file("SQUISH.CFG");
  const char* argv[] = {"korvane", c.c_str(), d.c_str(), "-q",
                        "-rN",     s.c_str(), "-b"};
  ScriptedKeys keys("y");
  CapturedOutput out;
  CapturedErrors err;
  *status = run_korvane(7, argv, env);
  *output = err.text();
  return {read_file(dir.file("SYSMSG.DAT")), read_file(dir.file("SYSMSG.IDX")),
          read_file(dir.file("FIDONET.NA")), read_file(dir.file("SQUISH.CFG")),
          read_file(dir.file("SYSMSG.BAK"))};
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
        "\nUnable to make room for "}) {
    at = std::min(at, out.find(mark));
  }
  if (at == std::string::npos) {
    return false;
  }
  size_t end = out.find('\n', at + 1);
  std::string message =
      out.substr(at, end == std::string::npos ? end : end - at);
  for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA",
                           "SQUISH.CFG", "SYSMSG.BAK"}) {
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
  }
  int runs = 0;
  int passed_over = 0;
  for (int op = 0; op < kFileOpCount; ++op) {
    // A lock that fails means no locks: the run goes on.  A refused fchown
    // is the rule for a user who is not the superuser.  Asking whether a
    // file may be written, and how much room a file system has, is for a
    // preview.
    FileOp which = FileOp(op);
    if (which == FileOp::kLock || which == FileOp::kChown ||
        which == FileOp::kAccess || which == FileOp::kStatvfs) {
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
      Files got = run_on(dir, before, &out, &status, env);
      ++runs;
      // A failure on the way of the bytes themselves is always reported.
      bool data = which == FileOp::kWrite || which == FileOp::kSync ||
                  which == FileOp::kRename || which == FileOp::kAllocate ||
                  which == FileOp::kTruncate || which == FileOp::kChmod;
      if (data) {
        EXPECT_NE(status, 0) << "a failed " << kFileOpNames[op]
                             << " reported as success";
      }
      if (status == 0) {
        // A failure the run may pass over (closing a file it only read, or
        // a folder) must cost nothing: every file is as a clean run left it.
        ++passed_over;
        EXPECT_EQ(got.dat, after.dat);
        EXPECT_EQ(got.idx, after.idx);
        EXPECT_EQ(got.squish, after.squish);
        EXPECT_EQ(got.bak, after.bak);
      } else {
        EXPECT_TRUE(status == 1 || status == 2) << out;
        EXPECT_TRUE(names_a_file(out, dir)) << out;
      }
      if (status == 1) {
        EXPECT_EQ(got.dat, before.dat);
        EXPECT_EQ(got.idx, before.idx);
        EXPECT_EQ(got.squish, before.squish);
      }
      // Records change only once the backup is whole.
      if (got.dat != before.dat) {
        EXPECT_EQ(got.bak, before.dat);
      }
      EXPECT_TRUE(wholly_old_or_new(got.dat, before.dat, after.dat, 512));
      // The index is the old one, or the one of the records as they now
      // stand (the update may have stopped part of the way): never a mix.
      EXPECT_TRUE(got.idx == before.idx || got.idx == expected_index(got.dat));
      EXPECT_TRUE(got.squish == before.squish || got.squish == after.squish);
      EXPECT_EQ(got.na, before.na);
      std::vector<std::string> names = list_folder(dir.path());
      names.erase(std::remove(names.begin(), names.end(), "SYSMSG.BAK"),
                  names.end());
      // A left-over file that could not be removed is only left over.
      names.erase(std::remove(names.begin(), names.end(),
                              "SQUISH.CFG.korvane-AAAAAA"),
                  names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"FIDONET.NA", "SQUISH.CFG",
                                                 "SYSMSG.DAT", "SYSMSG.IDX"}))
          << "no temporary file is left behind";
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

// Memory that cannot be had is caught in one place, with one message, and
// the status tells whether the files had begun to change.  Before the
// prompt (the room of the index's temporary file being taken) none has,
// and no temporary file is left; after it (the backup being written) the
// run reports a problem.
TEST(Faults, MemoryThatRunsOutEndsTheRunTruthfully) {
  Files before = board_files();
  struct Case {
    const char* name;
    FileOp op;  // the first such call finds no memory
    int status;
  } cases[] = {
      {"before the prompt, taking the index's room", FileOp::kAllocate, 1},
      {"after the prompt, writing the backup", FileOp::kWrite, 2},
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
    EXPECT_EQ(out, "\nOut of memory: the run could not go on.\n") << c.name;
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

}  // namespace
