/*
 * Checks the rules that fill the fields of a 512-byte area record, first on records in memory,
 * then through whole passes over a scratch configuration file. The rule tests turn an argument
 * list into settings, apply them to an empty or a filled record, and compare both the fields and
 * the bytes around them. The pass tests write records to a board's file, run the update with its
 * output captured, and read the file back afterwards. Without -f a text, number or level already
 * set is kept, while the flags of -g are written either way.
 */
#include "areas/update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "desclist/desc_list.h"
#include "test_util.h"

namespace {

// Builds settings the way a command line would: the program name goes in front as argv[0], and
// whatever the parser prints is captured. The list is taken by value, so the insertion leaves the
// caller's copy alone.
RunSettings parsed(std::vector<const char*> args) {
  CapturedOutput quiet;
  args.insert(args.begin(), "korvane");
  RunSettings s;
  parse_arguments(int(args.size()), args.data(), &s);
  return s;
}

// Bytes of a record the tool never writes, whatever the settings.
bool tool_owned(size_t i) {
  // True for the offsets the rules may change: the description (0 to 69), origin (112 to 167),
  // area attributes (168), the two levels (206 and 211), the two 16-bit limits (217 to 220), extra
  // attributes (463) and QWK tag (465 to 477). The rule test requires the bytes at all other
  // offsets to stay the same.
  return i < 70 || (i >= 112 && i < 168) || i == 168 || i == 206 ||
         i == 211 || (i >= 217 && i < 221) || i == 463 || (i >= 465 && i < 478);
}

// A record with every field the rules fill already set, so without -f only the flags can change.
// All attribute bits are on, which makes a bit wrongly cleared show up.
RecordSpec full_area() {
  RecordSpec fields;
  fields.tag = "FIDONET.ECU.LONGER";
  fields.description = "Old description";
  fields.origin = "Old origin";
  fields.qwk_tag = "OLDQWK";
  fields.area_attributes = 0xFF;
  fields.extra_attributes = 0xFF;
  fields.read_level = 0x30;
  fields.write_level = 0x30;
  fields.max_messages = 100;
  fields.max_age = 30;
  return fields;
}

// A record whose fillable fields are left unset. The attribute bits outside the tool's flags are
// on and its own are off: 0xA3 & 0x1C is 0, and 0xFE lacks only bit 0.
RecordSpec empty_area() {
  RecordSpec fields;
  fields.tag = "FIDONET.ECU.LONGER";
  fields.area_attributes = 0xA3;  // echomail, netmail, bits 5 and 7
  fields.extra_attributes = 0xFE;
  return fields;
}

// Each rule on an empty and on a filled record, with and without -f.
TEST(UpdateRules, EachRuleWritesOpenFieldsOnly) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* description;
    // Also decides the filled record's result under -f, where a rule that has something to write
    // replaces the old value.
    bool on_empty_changes;
    bool on_full_changes;  // without -f
    // Gets applied as false only for a filled record without -f, where the old value must still be
    // there.
    std::function<void(const AreaRecord&, bool applied)> check;
  } cases[] = {
      {"description", {}, "New description", true, false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_text(r, kDescription),
                   applied ? "New description" : "Old description");
       }},
      {"origin", {"-oNew origin"}, "", true, false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_text(r, kOrigin), applied ? "New origin" : "Old origin");
       }},
      {"qwk", {"-q"}, "", true, false,
       [](const AreaRecord& r, bool applied) {
         // The 18-character tag is cut to its first 12 characters, filling 465 to 476 and leaving
         // byte 477 for the NUL.
         EXPECT_EQ(get_text(r, kQwkTag), applied ? "FIDONET.ECU." : "OLDQWK");
         EXPECT_EQ(r.bytes[477], 0);
       }},
      {"max messages", {"-x500"}, "", true, false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u16(r, kMaxMessages), applied ? 500 : 100);
         // The number is stored low byte first: 500 is 0x01F4, so offset 217 holds 0xF4.
         EXPECT_EQ(r.bytes[217], applied ? 0xF4 : 100);
       }},
      {"max age", {"-e32767"}, "", true, false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u16(r, kMaxAge), applied ? 32767 : 30);
       }},
      {"read level", {"-rS"}, "", true, false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u8(r, kReadLevel), applied ? 0xB0 : 0x30);
       }},
      {"write level", {"-wT"}, "", true, false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u8(r, kWriteLevel), applied ? 0x10 : 0x30);
       }},
      {"flags whatever -f says", {"-gpg"}, "", true, true,
       [](const AreaRecord& r, bool) {
         // P set, V and A cleared, G set; every other bit kept.
         uint8_t area = get_u8(r, kAreaAttributes);
         uint8_t extra = get_u8(r, kExtraAttributes);
         // The filled record goes from 0xFF to 0xE7 and the empty one from 0xA3 to 0xA7; under the
         // mask 0x1C both give 0x04.
         EXPECT_EQ(area & 0x1C, 0x04);
         EXPECT_EQ(extra & 0x01, 0x01);
       }},
      {"nothing to do", {"-x0", "-rq", "-u   "}, "", false, false,
       [](const AreaRecord&, bool) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool forced : {false, true}) {
      std::vector<const char*> args = c.args;
      if (forced) {
        args.push_back("-f");
      }
      RunSettings s = parsed(args);
      for (bool full : {false, true}) {
        SCOPED_TRACE(std::string(forced ? "forced " : "") +
                     (full ? "filled record" : "empty record"));
        AreaRecord before = make_record(full ? full_area() : empty_area());
        AreaRecord r = before;
        bool changed = apply_update_rules(s, c.description, &r);
        // For -oNew origin on a filled record this is false without -f and true with it; for -gpg
        // it is true both times; for the case with nothing to do it stays false even when forced.
        bool expected = full ? (c.on_full_changes || (forced && c.on_empty_changes))
                             : c.on_empty_changes;
        EXPECT_EQ(changed, expected);
        c.check(r, !full || forced);
        for (size_t i = 0; i < kRecordSize; ++i) {
          if (!tool_owned(i)) {
            ASSERT_EQ(r.bytes[i], before.bytes[i]) << "offset " << i;
          }
        }
        // Attribute bits the tool does not own stay.
        EXPECT_EQ(get_u8(r, kAreaAttributes) & 0xE3,
                  get_u8(before, kAreaAttributes) & 0xE3);
        EXPECT_EQ(get_u8(r, kExtraAttributes) & 0xFE,
                  get_u8(before, kExtraAttributes) & 0xFE);
      }
    }
  }
}

// Uses the longest texts that still leave room for a NUL: 69 characters in the 70-byte description
// and 55 in the 56-byte origin.
TEST(UpdateRules, TextsAreCutAndEndedInsideTheirFields) {
  RunSettings s = parsed({"-q", "-f"});
  s.origin_line = std::string(55, 'o');
  AreaRecord r = make_record(empty_area());
  // With all 35 bytes in use, reading the tag has to stop at the field's width. The QWK tag made
  // from it must be cut to 12, and the tag itself must come out unaltered.
  put_text(&r, kTag, std::string(35, 'T'), 35);  // a tag with no NUL
  std::string description(69, 'd');
  EXPECT_TRUE(apply_update_rules(s, description, &r));
  EXPECT_EQ(get_text(r, kDescription), description);
  EXPECT_EQ(r.bytes[69], 0);
  EXPECT_EQ(get_text(r, kOrigin), s.origin_line);
  EXPECT_EQ(r.bytes[167], 0);
  EXPECT_EQ(get_text(r, kQwkTag), std::string(12, 'T'));
  EXPECT_EQ(r.bytes[477], 0);
  EXPECT_EQ(get_text(r, kTag), std::string(35, 'T'));
}

// An empty tag still counts as something to write: the rule reports a change, and all 13 bytes of
// the QWK field end up zero, not just the first.
TEST(UpdateRules, QwkFromAnEmptyTagClearsTheField) {
  RunSettings s = parsed({"-q"});
  RecordSpec fields;
  AreaRecord r = make_record(fields);
  EXPECT_TRUE(apply_update_rules(s, "", &r));
  for (size_t i = 465; i < 478; ++i) {
    EXPECT_EQ(r.bytes[i], 0) << i;
  }
}

TEST(AreaRecord, TextFieldsReadToTheirNulOrTheirEnd) {
  AreaRecord r = make_record(RecordSpec());
  EXPECT_EQ(get_text(r, kTag), "");
  put_text(&r, kTag, "GENERAL", 35);
  r.bytes[205] = 'x';  // a byte after the NUL, as real boards have
  EXPECT_EQ(get_text(r, kTag), "GENERAL");
  AreaRecord before = r;
  // 50 characters are offered to a 40-byte field. The text is cut at the field's width with no NUL
  // after it, and the 400 bytes from offset 112 to the record's end must not move.
  put_text(&r, kBasePath, std::string(50, 'p'), 50);
  EXPECT_EQ(get_text(r, kBasePath), std::string(40, 'p'));
  EXPECT_EQ(std::memcmp(r.bytes + 112, before.bytes + 112, 400), 0)
      << "the next field is untouched";
}

// ---- Passes over a file ------------------------------------------------

struct Board {
  // Must stay declared before config: members are initialized in declaration order, and config's
  // path is made from this folder.
  TempDir dir;
  std::string config;
  explicit Board(const std::string& bytes) : config(dir.file("SYSMSG.DAT")) {
    write_file(config, bytes);
  }
};

// Runs one update over the board's file, returning the pass's own result and handing back what it
// printed. The capture starts before the file is opened, so messages from opening it are included.
// The file object is local and gone by the time a test reads the bytes back.
bool run_pass(const RunSettings& settings, const DescList* list,
              std::string* output) {
  CapturedOutput out;
  platform::ByteFile config;
  EXPECT_TRUE(open_config_file(settings, &config));
  bool ok = run_update_phase(settings, config, list);
  *output = out.text();
  return ok;
}

RunSettings settings_for(const Board& board, std::vector<const char*> args) {
  // This string has to live until parsed returns, since the argument list only points at its
  // characters.
  std::string c = "-c" + board.config;
  args.push_back(c.c_str());
  return parsed(args);
}

// The first record already has a read level, so without -f only the second may change. Both tags
// are printed all the same, and the 20 bytes after the last whole record are neither shown nor
// altered.
TEST(AllAreasPass, WritesChangedRecordsInPlaceAndLeavesTheTailAlone) {
  RecordSpec done = full_area();
  done.tag = "DONE";
  RecordSpec open = empty_area();
  open.tag = "OPEN";
  std::string tail = "partial record bytes";
  std::string before =
      records_bytes({make_record(done), make_record(open)}) + tail;
  Board board(before);
  std::string out;
  EXPECT_TRUE(run_pass(settings_for(board, {"-rN"}), nullptr, &out));
  EXPECT_EQ(out, "\n\rDONE                             "
                 "\rOPEN                             ");
  std::string after = read_file(board.config);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 512), before.substr(0, 512));
  EXPECT_EQ(after[512 + 206], 0x40);
  // With the one expected change taken back, comparing the whole file proves that no other byte
  // moved.
  after[512 + 206] = 0;
  EXPECT_EQ(after, before);
}

// A bare -g clears the tool's own bits and keeps the rest: 0xFF becomes 0xE3 in the area
// attributes and 0xFE in the extra ones, while 0xA3 has nothing to clear.
TEST(AllAreasPass, EmptyFlagsClearEveryRecordsFlags) {
  RecordSpec a = full_area();
  RecordSpec b = empty_area();
  Board board(records_bytes({make_record(a), make_record(b)}));
  std::string out;
  EXPECT_TRUE(run_pass(settings_for(board, {"-g"}), nullptr, &out));
  std::string after = read_file(board.config);
  // The cast matters where char is signed: 0xE3 would otherwise compare as a negative number.
  EXPECT_EQ(uint8_t(after[168]), 0xE3);
  EXPECT_EQ(uint8_t(after[463]), 0xFE);
  EXPECT_EQ(uint8_t(after[512 + 168]), 0xA3);
}

// A file of 511 bytes, one short of a record, is treated like an empty one: the pass succeeds,
// prints only its opening line end and writes nothing.
TEST(AllAreasPass, EmptyFileAndShortFileChangeNothing) {
  for (std::string bytes : {std::string(), std::string(511, 'x')}) {
    Board board(bytes);
    std::string out;
    EXPECT_TRUE(run_pass(settings_for(board, {"-q", "-g"}), nullptr, &out));
    EXPECT_EQ(out, "\n");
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
  std::string out;
  EXPECT_TRUE(run_pass(settings_for(board, {"-aHolySmoke", "-uHoly!", "-q"}),
                       nullptr, &out));
  // Unlike the pass over all areas, a single-area update that succeeds prints nothing.
  EXPECT_EQ(out, "");
  std::string after = read_file(board.config);
  // The explicit length keeps the NUL in the expected text; without it the literal would end at
  // "Holy!" and the terminator would go unchecked.
  EXPECT_EQ(after.substr(512, 6), std::string("Holy!\0", 6));
  // The QWK tag is made from the tag as the record spells it, not as -a was typed.
  EXPECT_EQ(after.substr(512 + 465, 10), std::string("holySmoke\0", 10));
  EXPECT_EQ(after.substr(0, 512), before.substr(0, 512));
  EXPECT_EQ(after.substr(1024), before.substr(1024));
}

// Both fields are full and there is no -f, so their old text stays. Since -u and -o were given,
// the last byte of each still becomes NUL: 70 D's become 69 and a NUL, 56 O's become 55 and a NUL.
TEST(SingleAreaPass, EndsGivenTextsEvenWhenTheFieldIsKept) {
  RecordSpec fields = full_area();
  AreaRecord r = make_record(fields);
  std::memset(r.bytes + kDescription.offset, 'D', 70);  // no NUL at all
  std::memset(r.bytes + kOrigin.offset, 'O', 56);
  Board board(record_bytes(r));
  std::string out;
  EXPECT_TRUE(run_pass(
      settings_for(board, {"-aFIDONET.ECU.LONGER", "-uNew", "-oOrigin"}),
      nullptr, &out));
  std::string after = read_file(board.config);
  EXPECT_EQ(after.substr(0, 70), std::string(69, 'D') + '\0');
  EXPECT_EQ(after.substr(112, 56), std::string(55, 'O') + '\0');
}

// With no option but -a, finding the area is enough for the pass to succeed, and the file's bytes
// stay the same.
TEST(SingleAreaPass, AloneRewritesTheRecordUnchanged) {
  std::string before = record_bytes(make_record(full_area()));
  Board board(before);
  std::string out;
  EXPECT_TRUE(
      run_pass(settings_for(board, {"-aFIDONET.ECU.LONGER"}), nullptr, &out));
  EXPECT_EQ(read_file(board.config), before);
}

// A tag has to match in full: neither a leading part of it nor the tag with a blank added finds
// the record. The pass then fails, and -rN changes nothing.
TEST(SingleAreaPass, MissingTagIsReportedWithALineEnd) {
  RecordSpec fields = empty_area();
  fields.tag = "HOLYSMOKE";
  std::string before = record_bytes(make_record(fields));
  for (const char* tag : {"-aHOLY", "-aHOLYSMOKE "}) {
    Board board(before);
    RunSettings s = settings_for(board, {tag, "-rN"});
    std::string out;
    EXPECT_FALSE(run_pass(s, nullptr, &out));
    EXPECT_EQ(out, "\nUnable to locate tag " + s.search_tag +
                       " in config file " + s.config_path + "\n");
    EXPECT_EQ(read_file(board.config), before);
  }
}

TEST(Passes, IoFailuresAreReportedAndStopThePass) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    platform::FileOp op;
    const char* message;
  } cases[] = {
      {"all-areas read", {"-rN"}, platform::FileOp::kRead,
       "\nError reading %s: Input/output error\n"},
      {"all-areas write", {"-rN"}, platform::FileOp::kWrite,
       "\nError writing %s: No space left on device\n"},
      {"single read", {"-aB", "-rN"}, platform::FileOp::kRead,
       "\nError reading %s: Input/output error\n"},
      {"single write", {"-aB", "-rN"}, platform::FileOp::kWrite,
       "\nError writing %s: No space left on device\n"},
  };
  RecordSpec a = empty_area();
  a.tag = "A";
  RecordSpec b = empty_area();
  b.tag = "B";
  std::string before = records_bytes({make_record(a), make_record(b)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(before);
    RunSettings s = settings_for(board, c.args);
    // Faults are cleared before and after the run, so one left over from a case cannot strike the
    // next.
    platform::clear_faults();
    platform::inject_fault(c.op, c.op == platform::FileOp::kRead ? 2 : 1,
                           c.op == platform::FileOp::kRead ? EIO : ENOSPC);
    std::string out;
    EXPECT_FALSE(run_pass(s, nullptr, &out));
    platform::clear_faults();
    // Each message has one %s, filled in here because the path differs with each scratch board.
    // The result is searched for rather than compared whole, as the pass over all areas prints
    // tags too.
    char expected[512];
    std::snprintf(expected, sizeof expected, c.message, s.config_path.c_str());
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    // Only the bytes from 512 on are compared, as the pass over all areas may have written the
    // first record before a later read fails. In the single-area cases B is the target, so there
    // its own record must be intact.
    std::string after = read_file(board.config);
    // The second record is never written: the pass stopped.
    EXPECT_EQ(after.substr(512), before.substr(512));
  }
}

}  // namespace
