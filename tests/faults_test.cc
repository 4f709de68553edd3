// A whole run with each file operation failing in turn: nothing may be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "board_bytes.h"
#include "fault_env.h"
#include "record/record_io.h"
#include "run.h"
#include "test_util.h"

namespace {

struct Files {
  std::string dat, idx, na, squish;
};

Files board_files() {
  Files f;
  std::vector<AreaRecord> records;
  // Over two batches of records, so that faults fall after records were
  // handed out and written.
  const int kAreas = int(2 * kRecordsPerBatch + 100);
  for (int i = 0; i < kAreas; ++i) {
    RecordSpec fields;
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
  f.squish = "old list\r\n";
  return f;
}

Files run_on(const TempDir& dir, const Files& f, std::string* output,
             int* status, FaultEnv& env) {
  write_file(dir.file("SYSMSG.DAT"), f.dat);
  write_file(dir.file("SYSMSG.IDX"), f.idx);
  write_file(dir.file("FIDONET.NA"), f.na);
  write_file(dir.file("SQUISH.CFG"), f.squish);
  std::string c = "-c" + dir.file("SYSMSG.DAT");
  std::string d = "-d" + dir.file("FIDONET.NA");
  std::string s = "-s" + dir.file("SQUISH.CFG");
  const char* argv[] = {"korvane", c.c_str(), d.c_str(),
                        "-q",      "-rN",     s.c_str()};
  ScriptedKeys keys("y");
  CapturedOutput out;
  *status = run_korvane(6, argv, env);
  *output = out.text();
  return {read_file(dir.file("SYSMSG.DAT")), read_file(dir.file("SYSMSG.IDX")),
          read_file(dir.file("FIDONET.NA")), read_file(dir.file("SQUISH.CFG"))};
}

// Each piece of `got` is old or new, and the size is the old or new one.
bool wholly_old_or_new(const std::string& got, const std::string& old_bytes,
                       const std::string& new_bytes, size_t unit) {
  return (got.size() == old_bytes.size() || got.size() == new_bytes.size()) &&
         pieces_match(got, old_bytes, new_bytes, unit);
}

// The run's first problem message names one of the board's files (paths
// are shown upper-cased).
bool names_a_file(const std::string& out, const TempDir& dir) {
  size_t at = std::string::npos;
  for (const char* mark :
       {"\nError ", "\nUnable to open ", "\nUnable to write "}) {
    at = std::min(at, out.find(mark));
  }
  if (at == std::string::npos) {
    return false;
  }
  size_t end = out.find('\n', at + 1);
  std::string message =
      out.substr(at, end == std::string::npos ? end : end - at);
  for (const char* name :
       {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA", "SQUISH.CFG"}) {
    if (message.find(upper_cased(dir.file(name))) != std::string::npos) {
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
  }
  int runs = 0;
  int passed_over = 0;
  for (int op = 0; op < kFileOpCount; ++op) {
    if (FileOp(op) == FileOp::kLock) {
      continue;  // a lock that fails means no locks: the run goes on
    }
    int count = counting.calls(FileOp(op));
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
      if (status == 0) {
        // A failure the run may pass over (closing a file it only read, or
        // a folder) must cost nothing: every file is as a clean run left it.
        ++passed_over;
        EXPECT_EQ(got.dat, after.dat);
        EXPECT_EQ(got.idx, after.idx);
        EXPECT_EQ(got.squish, after.squish);
      } else {
        EXPECT_TRUE(status == 1 || status == 2) << out;
        EXPECT_TRUE(names_a_file(out, dir)) << out;
      }
      if (status == 1) {
        EXPECT_EQ(got.dat, before.dat);
        EXPECT_EQ(got.idx, before.idx);
      }
      EXPECT_TRUE(wholly_old_or_new(got.dat, before.dat, after.dat, 512));
      // The index is the old one, or the one of the records as they now
      // stand (the update may have stopped part of the way): never a mix.
      EXPECT_TRUE(got.idx == before.idx || got.idx == expected_index(got.dat));
      EXPECT_TRUE(got.squish == before.squish || got.squish == after.squish);
      EXPECT_EQ(got.na, before.na);
      EXPECT_EQ(list_folder(dir.path()),
                (std::vector<std::string>{"FIDONET.NA", "SQUISH.CFG",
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
  EXPECT_LT(passed_over, runs / 4) << "most failures are reported";
}

}  // namespace
