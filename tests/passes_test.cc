// The update phase over records held in memory, and the changed records it
// hands on written back to the file by the disk writer.
#include "areas/passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "desc_table.h"
#include "fault_env.h"
#include "platform/byte_file.h"
#include "test_util.h"
#include "writers.h"

namespace {

// Hands out `records` in batches of 512, as a run reads them, then the
// end.
NextRecords whole(std::vector<uint8_t>* records) {
  auto next = std::make_shared<size_t>(0);
  return [records, next](uint8_t** at, size_t* count, uint64_t* offset) {
    size_t total = records->size() / 512;
    *count = std::min<size_t>(512, total - *next);
    *at = records->data() + *next * 512;
    *offset = *next * 512;
    *next += *count;
    return Problem();
  };
}

// The lookup of the descriptions in a list.
struct LookupIn {
  const DescList* list;
  std::optional<FoundDescription> operator()(size_t,
                                             std::string_view tag) const {
    std::string_view description;
    if (!find_description(*list, tag, &description)) {
      return std::nullopt;
    }
    return FoundDescription{description, 0};
  }
};

// The pass over `records` with the descriptions of `list`, or without a
// list.
Problem run_with_list(const RunSettings& settings,
                      std::vector<uint8_t>* records, const DescList* list,
                      RecordSink* sink) {
  LookupIn lookup{list};
  return run_update_phase(settings, whole(records), list ? &lookup : nullptr,
                          sink);
}

// What a pass did: how it ended, whether the sink told it to stop, one
// word per event, the records as they stand in memory afterwards, and the
// records it handed on as done, as they were then.
struct Pass {
  Problem result;
  bool stopped = false;
  std::string events;
  std::string records;
  std::string done;
};

// Notes what the pass hands on in `pass`.  Each changed record is checked
// against the records in memory and named by its number; `refuse` may
// refuse it, as a writer that fails would, and `stop_when` stop the pass.
class NotingSink : public RecordSink {
 public:
  NotingSink(Pass* pass, const std::vector<uint8_t>* records,
             const std::string* original,
             std::function<Problem(uint64_t offset)> refuse,
             std::function<bool()> stop_when)
      : pass_(pass),
        records_(records),
        original_(original),
        refuse_(std::move(refuse)),
        stop_when_(std::move(stop_when)) {}

  void in_hand(std::string_view tag, bool found, std::string_view description,
               size_t, bool kept, const RulesOutcome&) override {
    pass_->events += "area:" + std::string(tag) + " ";
    if (found) {
      pass_->events += std::string(kept ? "kept:" : "found:") +
                       std::string(tag) + "=" + std::string(description) + " ";
    }
  }
  bool wants_before() const override { return true; }
  Problem changed(uint64_t offset, const uint8_t* before,
                  const uint8_t* after) override {
    EXPECT_EQ(offset % 512, 0u);
    EXPECT_EQ(after, records_->data() + offset) << "the record in memory";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(before), 512),
              original_->substr(offset, 512))
        << "its bytes before the rules";
    pass_->events += "changed:" + std::to_string(offset / 512) + " ";
    return refuse_ ? refuse_(offset) : Problem();
  }
  void record_done(const uint8_t* record) override {
    pass_->done.append(reinterpret_cast<const char*>(record), 512);
  }
  Problem batch_done() override { return {}; }
  bool stop() override {
    EXPECT_FALSE(pass_->stopped) << "asked again after it said stop";
    pass_->stopped = stop_when_ && stop_when_();
    return pass_->stopped;
  }

 private:
  Pass* pass_;
  const std::vector<uint8_t>* records_;
  const std::string* original_;
  std::function<Problem(uint64_t)> refuse_;
  std::function<bool()> stop_when_;
};

// Runs the pass over the whole records of `bytes`, noting what it hands on.
Pass run_in_memory(const RunSettings& settings, const DescList* list,
                   const std::string& bytes,
                   std::function<Problem(uint64_t offset)> changed = {},
                   std::function<bool()> stop = {}) {
  Pass pass;
  size_t count = bytes.size() / 512;
  std::vector<uint8_t> records(bytes.begin(), bytes.begin() + count * 512);
  std::string original = bytes.substr(0, count * 512);
  NotingSink sink(&pass, &records, &original, std::move(changed),
                  std::move(stop));
  pass.result = run_with_list(settings, &records, list, &sink);
  pass.records.assign(records.begin(), records.end());
  return pass;
}

// Hands the changed records to the disk writer, as a run does.
class WritingSink : public RecordSink {
 public:
  explicit WritingSink(DiskWriter* writer) : writer_(writer) {}
  void in_hand(std::string_view, bool, std::string_view, size_t, bool,
               const RulesOutcome&) override {}
  bool wants_before() const override { return false; }
  Problem changed(uint64_t offset, const uint8_t* before,
                  const uint8_t* after) override {
    return writer_->write_record(offset, before, after);
  }
  void record_done(const uint8_t*) override {}
  Problem batch_done() override { return writer_->end_batch(); }
  bool stop() override { return false; }

 private:
  DiskWriter* writer_;
};

// The whole write of a run: the file's whole records read, the pass, and
// the changed records written back through the disk writer.  Returns how
// the pass ended; *err holds the reason the pass gave, else the one ending
// the writes gave when that failed.
Msg run_on_file(const RunSettings& settings, const DescList* list,
                const std::string& path, platform::Env& env, std::string* err,
                bool* finished = nullptr) {
  platform::ByteFile config(env);
  Problem opened = config.open(place_of(path), true);
  EXPECT_FALSE(opened) << opened.reason;
  std::string bytes = read_file(path);
  size_t count = bytes.size() / 512;
  std::vector<uint8_t> records(bytes.begin(), bytes.begin() + count * 512);
  DiskWriter writer(config);
  WritingSink sink(&writer);
  Problem result = run_with_list(settings, &records, list, &sink);
  *err = result.reason;
  Problem finish = writer.finish_records();
  if (finished) {
    *finished = !finish;
  }
  if (finish && err->empty()) {
    *err = finish.reason;
  }
  config.close();
  return result.msg;
}

// `n` records with empty fields, tagged T0, T1 and on.
std::string numbered_areas(size_t n) {
  std::vector<AreaRecord> records;
  for (size_t k = 0; k < n; ++k) {
    RecordFields fields = empty_area();
    fields.tag = "T" + std::to_string(k);
    records.push_back(make_record(fields));
  }
  return records_bytes(records);
}

RunSettings settings(std::vector<const char*> args) {
  args.push_back("-cSYSMSG.DAT");
  return parsed(args);
}

TEST(AllAreasPass, HandsOnChangedRecordsOnly) {
  RecordFields done = full_area();
  done.tag = "DONE";
  RecordFields open = empty_area();
  open.tag = "OPEN";
  std::string before = records_bytes({make_record(done), make_record(open)});
  Pass pass = run_in_memory(settings({"-rN"}), nullptr, before);
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  EXPECT_EQ(pass.events, "area:DONE area:OPEN changed:1 ");
  std::string expected = before;
  expected[512 + 206] = 0x40;
  EXPECT_EQ(pass.records, expected);
}

// Written back, the changed records land in place, and the piece after the
// last whole record is never touched.
TEST(AllAreasPass, WritesChangedRecordsInPlaceAndLeavesTheTailAlone) {
  RecordFields done = full_area();
  done.tag = "DONE";
  RecordFields open = empty_area();
  open.tag = "OPEN";
  std::string tail = "partial record bytes";
  std::string before =
      records_bytes({make_record(done), make_record(open)}) + tail;
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), before);
  std::string err;
  EXPECT_EQ(run_on_file(settings({"-rN"}), nullptr, dir.file("SYSMSG.DAT"),
                        platform::system_env(), &err),
            Msg::kNone);
  std::string after = read_file(dir.file("SYSMSG.DAT"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 512), before.substr(0, 512));
  EXPECT_EQ(after[512 + 206], 0x40);
  after[512 + 206] = 0;
  EXPECT_EQ(after, before);
}

// Record k's bytes before and after a change, as the test builds them.
char old_byte(size_t k, size_t i) { return char((k * 31 + i * 7) & 0xFF); }
char new_byte(size_t k, size_t i) { return char(~old_byte(k, i)); }

// The disk writer gathers neighbouring records into one write of up to
// 256 KiB, 512 records: around that, every pattern of changed records
// lands in place and nothing else moves.
TEST(DiskWriter, ChangedRecordsLandInPlaceAndNothingElseMoves) {
  struct Pattern {
    const char* name;
    std::function<bool(size_t k, size_t n)> changed;
  } patterns[] = {
      {"all", [](size_t, size_t) { return true; }},
      {"none", [](size_t, size_t) { return false; }},
      {"alternate", [](size_t k, size_t) { return k % 2 == 0; }},
      {"first and last",
       [](size_t k, size_t n) { return k == 0 || k + 1 == n; }},
  };
  const size_t kBatch = 512;
  for (size_t n :
       {size_t(0), size_t(1), kBatch - 1, kBatch, kBatch + 1, 2 * kBatch + 1}) {
    for (const Pattern& p : patterns) {
      SCOPED_TRACE(std::to_string(n) + " records, " + p.name);
      std::string before, expected;
      for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < kRecordSize; ++i) {
          before += old_byte(k, i);
          expected += p.changed(k, n) ? new_byte(k, i) : old_byte(k, i);
        }
      }
      std::string tail(511, '\x77');  // a trailing piece is never touched
      TempDir dir;
      write_file(dir.file("SYSMSG.DAT"), before + tail);
      platform::ByteFile file(platform::system_env());
      Problem failed = file.open(place_of(dir.file("SYSMSG.DAT")), true);
      ASSERT_FALSE(failed) << failed.reason;
      std::vector<uint8_t> records(expected.begin(), expected.end());
      DiskWriter writer(file);
      for (size_t k = 0; k < n; ++k) {
        if (p.changed(k, n)) {
          failed = writer.write_record(
              k * 512,
              reinterpret_cast<const uint8_t*>(before.data()) + k * 512,
              records.data() + k * 512);
          ASSERT_FALSE(failed) << failed.reason;
        }
      }
      failed = writer.finish_records();
      ASSERT_FALSE(failed) << failed.reason;
      EXPECT_FALSE(file.close());
      EXPECT_TRUE(read_file(dir.file("SYSMSG.DAT")) == expected + tail);
    }
  }
}

TEST(AllAreasPass, EmptyFlagsClearEveryRecordsFlags) {
  RecordFields a = full_area();
  RecordFields b = empty_area();
  Pass pass = run_in_memory(settings({"-g"}), nullptr,
                            records_bytes({make_record(a), make_record(b)}));
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  EXPECT_EQ(uint8_t(pass.records[168]), 0xE3);
  EXPECT_EQ(uint8_t(pass.records[463]), 0xFE);
  EXPECT_EQ(uint8_t(pass.records[512 + 168]), 0xA3);
  EXPECT_EQ(pass.events,
            "area:FIDONET.ECU.LONGER changed:0 area:FIDONET.ECU.LONGER ")
      << "flags already clear leave their record unwritten";
}

TEST(AllAreasPass, NoRecordChangesNothing) {
  Pass pass = run_in_memory(settings({"-q", "-g"}), nullptr, "");
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  EXPECT_EQ(pass.events, "");
}

// Asked to stop, the pass stops before the next record: the records before
// it are done, none after it is touched.
TEST(AllAreasPass, StopsBeforeTheNextRecord) {
  std::string before = numbered_areas(4);
  int asked = 0;
  Pass pass = run_in_memory(settings({"-rN"}), nullptr, before, {},
                            [&asked] { return ++asked > 2; });
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  EXPECT_TRUE(pass.stopped);
  EXPECT_EQ(pass.events, "area:T0 changed:0 area:T1 changed:1 ");
  EXPECT_EQ(pass.records[206], 0x40);
  EXPECT_EQ(pass.records[512 + 206], 0x40);
  EXPECT_EQ(pass.records.substr(1024), before.substr(1024));
}

// Every record is handed on as done, in file order and as the pass left
// it, so that the index can describe the records as they stand: those
// after a stop too, and in the single-area pass those it did not touch.  A
// failed write ends the pass at the record it failed on.
TEST(Passes, HandOnEveryRecordAsDone) {
  std::string before = numbered_areas(4);
  struct Case {
    const char* name;
    std::vector<const char*> args;
    int stop_after;  // records before the pass is told to stop; -1: never
    int fail_at;     // the record whose write fails; -1: none
    Msg end;         // how the pass ended
    bool stopped;    // the sink told it to stop
    size_t done;     // records handed on as done
  } cases[] = {
      {"all areas", {"-rN"}, -1, -1, Msg::kNone, false, 4},
      {"all, stopped after two", {"-rN"}, 2, -1, Msg::kNone, true, 4},
      {"all, the third write fails",
       {"-rN"},
       -1,
       2,
       Msg::kErrorWriting,
       false,
       2},
      {"one area", {"-aT2", "-rN"}, -1, -1, Msg::kNone, false, 4},
      {"one, not there",
       {"-aNO", "-rN"},
       -1,
       -1,
       Msg::kTagNotInConfig,
       false,
       4},
      {"one, its write fails",
       {"-aT2", "-rN"},
       -1,
       2,
       Msg::kErrorWriting,
       false,
       2},
  };
  for (const Case& c : cases) {
    int asked = 0;
    Pass pass = run_in_memory(
        settings(c.args), nullptr, before,
        [&c](uint64_t offset) {
          return offset == uint64_t(c.fail_at) * 512
                     ? Problem::failure("No space left on device")
                     : Problem();
        },
        [&c, &asked] { return c.stop_after >= 0 && ++asked > c.stop_after; });
    EXPECT_EQ(pass.result.msg, c.end) << c.name;
    EXPECT_EQ(pass.stopped, c.stopped) << c.name;
    EXPECT_TRUE(pass.done == pass.records.substr(0, c.done * 512))
        << c.name << ": " << pass.done.size() / 512 << " records done";
  }
}

TEST(SingleAreaPass, UpdatesOnlyTheFirstMatchIgnoringCase) {
  RecordFields other = empty_area();
  other.tag = "OTHER";
  RecordFields first = empty_area();
  first.tag = "holySmoke";
  RecordFields second = empty_area();
  second.tag = "HOLYSMOKE";
  std::string before = records_bytes(
      {make_record(other), make_record(first), make_record(second)});
  Pass pass = run_in_memory(settings({"-aHolySmoke", "-uHoly!", "-q"}), nullptr,
                            before);
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  EXPECT_EQ(pass.events, "area:holySmoke changed:1 ")
      << "the single-area pass has its one area in hand";
  EXPECT_EQ(pass.records.substr(512, 6), std::string("Holy!\0", 6));
  EXPECT_EQ(pass.records.substr(512 + 465, 10), std::string("holySmoke\0", 10));
  EXPECT_EQ(pass.records.substr(0, 512), before.substr(0, 512));
  EXPECT_EQ(pass.records.substr(1024), before.substr(1024));
}

TEST(SingleAreaPass, EndsGivenTextsEvenWhenTheFieldIsKept) {
  RecordFields fields = full_area();
  AreaRecord r = make_record(fields);
  std::memset(r.bytes + kDescription.offset, 'D', 69);  // up to the last byte
  std::memset(r.bytes + kOrigin.offset, 'O', 56);       // no NUL at all
  Pass pass =
      run_in_memory(settings({"-aFIDONET.ECU.LONGER", "-uNew", "-oOrigin"}),
                    nullptr, record_bytes(r));
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  EXPECT_EQ(pass.records.substr(0, 70), std::string(69, 'D') + '\0');
  EXPECT_EQ(pass.records.substr(112, 56), std::string(55, 'O') + '\0');
}

// The single-area pass used to write its record back even unchanged; a
// record whose bytes the rules leave as they were is not handed on, in
// either pass, whatever rule wrote the value already there.
TEST(Passes, LeaveARecordTheyDoNotChangeUnwritten) {
  std::string before = record_bytes(make_record(full_area()));
  struct Case {
    const char* name;
    std::vector<const char*> args;
  } cases[] = {
      {"one area, no value", {"-aFIDONET.ECU.LONGER"}},
      {"one area, its own values forced",
       {"-aFIDONET.ECU.LONGER", "-f", "-x100", "-e30"}},
      {"all areas, its own values forced", {"-f", "-x100", "-e30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> args = c.args;
    Pass pass = run_in_memory(settings(args), nullptr, before);
    EXPECT_EQ(pass.result.msg, Msg::kNone);
    EXPECT_EQ(pass.events, "area:FIDONET.ECU.LONGER ");
    EXPECT_EQ(pass.records, before);
  }
}

TEST(SingleAreaPass, MissingTagWritesNothing) {
  RecordFields fields = empty_area();
  fields.tag = "HOLYSMOKE";
  std::string before = record_bytes(make_record(fields));
  struct Case {
    const char* name;
    const char* tag;
    const char* list;  // nullptr: no list
    Msg end;
  } cases[] = {
      {"not in the file", "-aHOLY", nullptr, Msg::kTagNotInConfig},
      {"a trailing blank matches no tag", "-aHOLYSMOKE ", nullptr,
       Msg::kTagNotInConfig},
      {"in the file, not in the list", "-aHOLYSMOKE", "OTHER Other\n",
       Msg::kTagNotInList},
  };
  for (const Case& c : cases) {
    DescList list;
    if (c.list) {
      list = read_desc_list(c.list);
    }
    Pass pass = run_in_memory(settings({c.tag, "-rN"}),
                              c.list ? &list : nullptr, before);
    EXPECT_EQ(pass.result.msg, c.end) << c.name;
    EXPECT_EQ(pass.events, "") << c.name;
    EXPECT_EQ(pass.records, before) << c.name;
  }
}

// The single-area pass looks the tag up as the board's code page has it.
TEST(SingleAreaPass, FindsATagTypedInUtf8) {
  RecordFields fields = empty_area();
  fields.tag = "CAF\x82";  // "CAFé" in code page 437
  std::string before = record_bytes(make_record(fields));
  RunSettings s = parsed({"-cA", "-acaf\xc3\xa9", "-rN"}, true);
  Pass pass = run_in_memory(s, nullptr, before);
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  EXPECT_EQ(pass.records[206], 0x40);
}

TEST(AllAreasPass, DescriptionsComeFromTheLookup) {
  RecordFields a = empty_area();
  a.tag = "HOLYSMOKE";
  RecordFields b = empty_area();
  b.tag = "OTHER";
  DescList list = read_desc_list("holysmoke Smokers\x07 corner\n");
  Pass pass = run_in_memory(settings({}), &list,
                            records_bytes({make_record(a), make_record(b)}));
  EXPECT_EQ(pass.result.msg, Msg::kNone);
  // The sink gets the description as stored; showing it is the caller's.
  EXPECT_EQ(pass.events,
            "area:HOLYSMOKE found:HOLYSMOKE=Smokers\x07 corner changed:0 "
            "area:OTHER ");
  EXPECT_EQ(pass.records.substr(0, 16),
            std::string("Smokers\x07 corner\0", 16));
  EXPECT_EQ(pass.records[512], 0) << "no description for OTHER";
}

// A description the list gives is kept out where the record has its own
// and -f is not given, and the sink is told so, in both passes.
TEST(Passes, CountTheDescriptionsKeptOut) {
  RecordFields described = empty_area();
  described.tag = "HOLYSMOKE";
  described.description = "Its own";
  RecordFields open = empty_area();
  open.tag = "OPEN";
  RecordFields unlisted = empty_area();
  unlisted.tag = "OTHER";
  unlisted.description = "Not in the list";
  std::string before = records_bytes(
      {make_record(described), make_record(open), make_record(unlisted)});
  DescList list = read_desc_list("HOLYSMOKE Smokers\nOPEN Open chat\n");
  struct Case {
    const char* name;
    std::vector<const char*> args;
    std::string events;
    std::string description;  // of HOLYSMOKE afterwards
  } cases[] = {
      {"all areas",
       {"-rN"},
       "area:HOLYSMOKE kept:HOLYSMOKE=Smokers changed:0 area:OPEN "
       "found:OPEN=Open chat changed:1 area:OTHER changed:2 ",
       "Its own"},
      {"all areas, forced",
       {"-f"},
       "area:HOLYSMOKE found:HOLYSMOKE=Smokers changed:0 area:OPEN "
       "found:OPEN=Open chat changed:1 area:OTHER ",
       "Smokers"},
      {"one area",
       {"-aholysmoke"},
       "area:HOLYSMOKE kept:HOLYSMOKE=Smokers ",
       "Its own"},
      {"one area, forced",
       {"-aholysmoke", "-f"},
       "area:HOLYSMOKE found:HOLYSMOKE=Smokers changed:0 ",
       "Smokers"},
      {"one open area",
       {"-aOPEN"},
       "area:OPEN found:OPEN=Open chat changed:1 ",
       "Its own"},
  };
  for (const Case& c : cases) {
    Pass pass = run_in_memory(settings(c.args), &list, before);
    EXPECT_EQ(pass.result.msg, Msg::kNone) << c.name;
    EXPECT_EQ(pass.events, c.events) << c.name;
    EXPECT_EQ(std::string(pass.records.c_str()), c.description) << c.name;
  }
}

// A record that cannot be handed on stops the pass there, with the reason.
TEST(AllAreasPass, AFailedWriteStopsThePass) {
  std::string before = numbered_areas(3);
  auto second_fails = [](uint64_t offset) {
    return offset == 512 ? Problem::failure("No space left on device")
                         : Problem();
  };
  Pass pass = run_in_memory(settings({"-rN"}), nullptr, before, second_fails);
  EXPECT_EQ(pass.result.msg, Msg::kErrorWriting);
  EXPECT_EQ(pass.result.about().name, "SYSMSG.DAT") << "the configuration file";
  EXPECT_EQ(pass.result.reason, "No space left on device");
  EXPECT_EQ(pass.events, "area:T0 changed:0 area:T1 changed:1 ");
  EXPECT_EQ(pass.records.substr(1024), before.substr(1024))
      << "nothing after it is touched";
}

// A failed write stops the pass where it happened: records of the writes
// made before stay new, and nothing after is written.  The board holds
// over two of the writer's writes, so that the failures fall between them.
TEST(Passes, WriteFailuresStopThePass) {
  const size_t kBatch = 512;  // records in one write of the disk writer
  const size_t kAreas = 2 * kBatch + 1;
  const size_t kBatchBytes = kBatch * kRecordSize;
  struct Case {
    const char* name;
    std::vector<const char*> args;
    int nth;
    size_t max_write;  // 0: no short writes
    Msg end;
    bool finished;     // the last writes and the sync went through
    size_t new_bytes;  // how much of the file, from its start, is new
  } cases[] = {
      {"all areas, the first write fails",
       {"-rN"},
       1,
       0,
       Msg::kErrorWriting,
       true,
       0},
      {"all areas, the second write fails",
       {"-rN"},
       2,
       0,
       Msg::kErrorWriting,
       true,
       kBatchBytes},
      {"all areas, the last write fails",
       {"-rN"},
       3,
       0,
       Msg::kErrorWriting,
       true,
       2 * kBatchBytes},
      // 100,000 bytes a call: the first write takes three calls, and the
      // second call of the second write fails.
      {"all areas, short writes resumed, then a failure",
       {"-rN"},
       5,
       100000,
       Msg::kErrorWriting,
       true,
       kBatchBytes + 100000},
      {"one area, its write fails",
       {"-aT600", "-rN"},
       1,
       0,
       Msg::kErrorWriting,
       true,
       0},
      {"all areas, every write short",
       {"-rN"},
       1000000,
       4096,
       Msg::kNone,
       true,
       kAreas * kRecordSize},
  };
  std::string before = numbered_areas(kAreas);
  std::string updated = before;  // -rN gives every record read level 0x40
  for (size_t k = 0; k < kAreas; ++k) {
    updated[k * kRecordSize + 206] = 0x40;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.file("SYSMSG.DAT"), before);
    FaultEnv env;
    env.max_write = c.max_write;
    env.inject(FileOp::kWrite, c.nth, ENOSPC);
    std::string err;
    bool finished;
    EXPECT_EQ(run_on_file(settings(c.args), nullptr, dir.file("SYSMSG.DAT"),
                          env, &err, &finished),
              c.end);
    EXPECT_EQ(finished, c.finished);
    if (c.end != Msg::kNone || !c.finished) {
      EXPECT_EQ(err, std::strerror(ENOSPC));
    }
    std::string after = read_file(dir.file("SYSMSG.DAT"));
    ASSERT_EQ(after.size(), before.size());
    std::string expected = before;
    expected.replace(0, c.new_bytes, updated, 0, c.new_bytes);
    EXPECT_TRUE(after == expected)
        << "new up to the failure, old from there on";
  }
}

}  // namespace
