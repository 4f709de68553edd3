#include "areas/passes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cli/parse.h"
#include "desclist/desc_table.h"
#include "fault_env.h"
#include "record/record_io.h"
#include "test_util.h"

namespace {

struct Board {
  TempDir dir;
  std::string config;
  explicit Board(const std::string& bytes) : config(dir.file("SYSMSG.DAT")) {
    write_file(config, bytes);
  }
};

// Writes down what the pass reports, one word per event.
class RecordedProgress : public PassProgress {
 public:
  std::string events;
  void start() override { events += "start "; }
  void area(std::string_view tag) override {
    events += "area:" + std::string(tag) + " ";
  }
  void found(std::string_view description) override {
    events += "found:" + std::string(description) + " ";
  }
};

PassEnd run_pass(const RunSettings& settings, const DescList* list,
                 std::string* events,
                 platform::Env& env = platform::posix_env(),
                 std::string* err = nullptr) {
  platform::ByteFile config(env);
  std::string open_err;
  EXPECT_TRUE(config.open_existing(settings.config_name, &open_err));
  DescriptionLookup lookup;
  if (list) {
    lookup = [list](std::string_view tag, std::string_view* description) {
      return find_description(*list, tag, description);
    };
  }
  RecordedProgress progress;
  PassPlan plan;
  plan.lookup = lookup;
  plan.progress = &progress;
  PassResult result = run_update_phase(settings, config, plan);
  *events = progress.events;
  if (err) {
    *err = result.err;
  }
  return result.end;
}

RunSettings settings_for(const Board& board, std::vector<const char*> args) {
  std::string c = "-c" + board.config;
  args.push_back(c.c_str());
  return parsed(args);
}

TEST(AllAreasPass, WritesChangedRecordsInPlaceAndLeavesTheTailAlone) {
  RecordSpec done = full_area();
  done.tag = "DONE";
  RecordSpec open = empty_area();
  open.tag = "OPEN";
  std::string tail = "partial record bytes";
  std::string before =
      records_bytes({make_record(done), make_record(open)}) + tail;
  Board board(before);
  std::string events;
  EXPECT_EQ(run_pass(settings_for(board, {"-rN"}), nullptr, &events),
            PassEnd::kDone);
  EXPECT_EQ(events, "start area:DONE area:OPEN ");
  std::string after = read_file(board.config);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 512), before.substr(0, 512));
  EXPECT_EQ(after[512 + 206], 0x40);
  after[512 + 206] = 0;
  EXPECT_EQ(after, before);
}

TEST(AllAreasPass, EmptyFlagsClearEveryRecordsFlags) {
  RecordSpec a = full_area();
  RecordSpec b = empty_area();
  Board board(records_bytes({make_record(a), make_record(b)}));
  std::string events;
  EXPECT_EQ(run_pass(settings_for(board, {"-g"}), nullptr, &events),
            PassEnd::kDone);
  std::string after = read_file(board.config);
  EXPECT_EQ(uint8_t(after[168]), 0xE3);
  EXPECT_EQ(uint8_t(after[463]), 0xFE);
  EXPECT_EQ(uint8_t(after[512 + 168]), 0xA3);
}

TEST(AllAreasPass, EmptyFileAndShortFileChangeNothing) {
  for (std::string bytes : {std::string(), std::string(511, 'x')}) {
    Board board(bytes);
    std::string events;
    EXPECT_EQ(run_pass(settings_for(board, {"-q", "-g"}), nullptr, &events),
              PassEnd::kDone);
    EXPECT_EQ(events, "start ");
    EXPECT_EQ(read_file(board.config), bytes);
  }
}

TEST(SingleAreaPass, UpdatesOnlyTheFirstMatchIgnoringCase) {
  RecordSpec other = empty_area();
  other.tag = "OTHER";
  RecordSpec first = empty_area();
  first.tag = "holySmoke";
  RecordSpec second = empty_area();
  second.tag = "HOLYSMOKE";
  std::string before = records_bytes(
      {make_record(other), make_record(first), make_record(second)});
  Board board(before);
  std::string events;
  EXPECT_EQ(run_pass(settings_for(board, {"-aHolySmoke", "-uHoly!", "-q"}),
                     nullptr, &events),
            PassEnd::kDone);
  EXPECT_EQ(events, "") << "the single-area pass reports no progress";
  std::string after = read_file(board.config);
  EXPECT_EQ(after.substr(512, 6), std::string("Holy!\0", 6));
  EXPECT_EQ(after.substr(512 + 465, 10), std::string("holySmoke\0", 10));
  EXPECT_EQ(after.substr(0, 512), before.substr(0, 512));
  EXPECT_EQ(after.substr(1024), before.substr(1024));
}

TEST(SingleAreaPass, EndsGivenTextsEvenWhenTheFieldIsKept) {
  RecordSpec fields = full_area();
  AreaRecord r = make_record(fields);
  std::memset(r.bytes + kDescription.offset, 'D', 70);  // no NUL at all
  std::memset(r.bytes + kOrigin.offset, 'O', 56);
  Board board(record_bytes(r));
  std::string events;
  EXPECT_EQ(run_pass(settings_for(
                         board, {"-aFIDONET.ECU.LONGER", "-uNew", "-oOrigin"}),
                     nullptr, &events),
            PassEnd::kDone);
  std::string after = read_file(board.config);
  EXPECT_EQ(after.substr(0, 70), std::string(69, 'D') + '\0');
  EXPECT_EQ(after.substr(112, 56), std::string(55, 'O') + '\0');
}

TEST(SingleAreaPass, AloneRewritesTheRecordUnchanged) {
  std::string before = record_bytes(make_record(full_area()));
  Board board(before);
  std::string events;
  EXPECT_EQ(
      run_pass(settings_for(board, {"-aFIDONET.ECU.LONGER"}), nullptr, &events),
      PassEnd::kDone);
  EXPECT_EQ(read_file(board.config), before);
}

TEST(SingleAreaPass, MissingTagWritesNothing) {
  RecordSpec fields = empty_area();
  fields.tag = "HOLYSMOKE";
  std::string before = record_bytes(make_record(fields));
  struct Case {
    const char* name;
    const char* tag;
    const char* list;  // nullptr: no list
    PassEnd end;
  } cases[] = {
      {"not in the file", "-aHOLY", nullptr, PassEnd::kTagNotInConfig},
      {"a trailing blank matches no tag", "-aHOLYSMOKE ", nullptr,
       PassEnd::kTagNotInConfig},
      {"in the file, not in the list", "-aHOLYSMOKE", "OTHER Other\n",
       PassEnd::kTagNotInList},
  };
  for (const Case& c : cases) {
    Board board(before);
    DescList list;
    if (c.list) {
      list.text = c.list;
      build_desc_list(&list);
    }
    std::string events;
    EXPECT_EQ(run_pass(settings_for(board, {c.tag, "-rN"}),
                       c.list ? &list : nullptr, &events),
              c.end)
        << c.name;
    EXPECT_EQ(read_file(board.config), before) << c.name;
  }
}

TEST(AllAreasPass, DescriptionsComeFromTheLookup) {
  RecordSpec a = empty_area();
  a.tag = "HOLYSMOKE";
  RecordSpec b = empty_area();
  b.tag = "OTHER";
  Board board(records_bytes({make_record(a), make_record(b)}));
  DescList list;
  list.text = "holysmoke Smokers\x07 corner\n";
  build_desc_list(&list);
  std::string events;
  EXPECT_EQ(run_pass(settings_for(board, {}), &list, &events), PassEnd::kDone);
  // The sink gets the description as stored; showing it is the caller's.
  EXPECT_EQ(events,
            "start area:HOLYSMOKE found:Smokers\x07 corner area:OTHER ");
  std::string after = read_file(board.config);
  EXPECT_EQ(after.substr(0, 16), std::string("Smokers\x07 corner\0", 16));
  EXPECT_EQ(after[512], 0) << "no description for OTHER";
}

// A failed read or write stops the pass where it happened: records of the
// batches written before stay new, and nothing after is written.  The
// board holds over two batches, so that the failures fall between them.
TEST(Passes, IoFailuresStopThePass) {
  const size_t kAreas = 2 * kRecordsPerBatch + 1;
  const size_t kBatchBytes = kRecordsPerBatch * kRecordSize;
  struct Case {
    const char* name;
    std::vector<const char*> args;
    FileOp op;
    int nth;
    int err;
    PassEnd end;
    size_t new_bytes;  // how much of the file, from its start, is new
  } cases[] = {
      {"all areas, the second batch unread",
       {"-rN"},
       FileOp::kRead,
       2,
       EIO,
       PassEnd::kReadError,
       kBatchBytes},
      {"all areas, the first batch unwritten",
       {"-rN"},
       FileOp::kWrite,
       1,
       ENOSPC,
       PassEnd::kWriteError,
       0},
      {"all areas, the second batch unwritten",
       {"-rN"},
       FileOp::kWrite,
       2,
       ENOSPC,
       PassEnd::kWriteError,
       kBatchBytes},
      {"one area, its batch unread",
       {"-aT600", "-rN"},
       FileOp::kRead,
       2,
       EIO,
       PassEnd::kReadError,
       0},
      {"one area, unwritten",
       {"-aT600", "-rN"},
       FileOp::kWrite,
       1,
       ENOSPC,
       PassEnd::kWriteError,
       0},
  };
  std::vector<AreaRecord> records;
  for (size_t k = 0; k < kAreas; ++k) {
    RecordSpec fields = empty_area();
    fields.tag = "T" + std::to_string(k);
    records.push_back(make_record(fields));
  }
  std::string before = records_bytes(records);
  std::string updated = before;  // -rN gives every record read level 0x40
  for (size_t k = 0; k < kAreas; ++k) {
    updated[k * kRecordSize + 206] = 0x40;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(before);
    RunSettings s = settings_for(board, c.args);
    FaultEnv env;
    env.inject(c.op, c.nth, c.err);
    std::string events, err;
    EXPECT_EQ(run_pass(s, nullptr, &events, env, &err), c.end);
    EXPECT_EQ(err, std::strerror(c.err));
    std::string after = read_file(board.config);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after.substr(0, c.new_bytes) == updated.substr(0, c.new_bytes))
        << "the batches before the failure are written";
    EXPECT_TRUE(after.substr(c.new_bytes) == before.substr(c.new_bytes))
        << "nothing after it is";
  }
}

}  // namespace
