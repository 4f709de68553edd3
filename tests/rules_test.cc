#include "areas/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "board_bytes.h"
#include "test_util.h"

namespace {

// Each rule on an empty and on a filled record, with and without -f.
TEST(UpdateRules, EachRuleWritesOpenFieldsOnly) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* description;
    bool on_empty_changes;
    bool on_full_changes;  // without -f
    std::function<void(const AreaRecord&, bool applied)> check;
  } cases[] = {
      {"description",
       {},
       "New description",
       true,
       false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_text(r, kDescription),
                   applied ? "New description" : "Old description");
       }},
      {"origin",
       {"-oNew origin"},
       "",
       true,
       false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_text(r, kOrigin), applied ? "New origin" : "Old origin");
       }},
      {"qwk",
       {"-q"},
       "",
       true,
       false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_text(r, kQwkTag), applied ? "FIDONET.ECU." : "OLDQWK");
         EXPECT_EQ(r.bytes[477], 0);
       }},
      {"max messages",
       {"-x500"},
       "",
       true,
       false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u16(r, kMaxMessages), applied ? 500 : 100);
         EXPECT_EQ(r.bytes[217], applied ? 0xF4 : 100);
       }},
      {"max age",
       {"-e32767"},
       "",
       true,
       false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u16(r, kMaxAge), applied ? 32767 : 30);
       }},
      {"read level",
       {"-rS"},
       "",
       true,
       false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u8(r, kReadLevel), applied ? 0xB0 : 0x30);
       }},
      {"write level",
       {"-wT"},
       "",
       true,
       false,
       [](const AreaRecord& r, bool applied) {
         EXPECT_EQ(get_u8(r, kWriteLevel), applied ? 0x10 : 0x30);
       }},
      {"flags whatever -f says",
       {"-gpg"},
       "",
       true,
       true,
       [](const AreaRecord& r, bool) {
         // P set, V and A cleared, G set; every other bit kept.
         uint8_t area = get_u8(r, kAreaAttributes);
         uint8_t extra = get_u8(r, kExtraAttributes);
         EXPECT_EQ(area & 0x1C, 0x04);
         EXPECT_EQ(extra & 0x01, 0x01);
       }},
      {"nothing to do",
       {"-x0", "-r", "-w", "-e", "-u   ", "-o\t"},
       "",
       false,
       false,
       [](const AreaRecord&, bool) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool forced : {false, true}) {
      std::vector<const char*> args = c.args;
      if (forced) {
        args.push_back("-f");
      }
      args.push_back("-cA");
      RunSettings s = parsed(args);
      for (bool full : {false, true}) {
        SCOPED_TRACE(std::string(forced ? "forced " : "") +
                     (full ? "filled record" : "empty record"));
        AreaRecord before = make_record(full ? full_area() : empty_area());
        AreaRecord r = before;
        bool changed = apply_update_rules(s, c.description, r.bytes).wrote;
        bool expected =
            full ? (c.on_full_changes || (forced && c.on_empty_changes))
                 : c.on_empty_changes;
        EXPECT_EQ(changed, expected);
        c.check(r, !full || forced);
        for (size_t i = 0; i < kRecordSize; ++i) {
          if (!tool_owned(i)) {
            ASSERT_EQ(r.bytes[i], before.bytes[i]) << "offset " << i;
          }
        }
        // Attribute bits the tool does not own stay.
        EXPECT_EQ(r.bytes[168] & ~kOwnedAreaBits,
                  before.bytes[168] & ~kOwnedAreaBits);
        EXPECT_EQ(r.bytes[463] & ~kOwnedExtraBits,
                  before.bytes[463] & ~kOwnedExtraBits);
      }
    }
  }
}

// The rules tell, field by field, what a filled field kept out: a value
// other than the one there, never one equal to it, never with -f, never
// the flags (written whenever given); and which texts they cut.
TEST(UpdateRules, TellWhatAFilledFieldKeptOut) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* description;
    std::vector<char> kept;  // the rows' letters
    std::vector<char> cut;
  } cases[] = {
      {"a level kept", {"-rN"}, "", {'r'}, {}},
      {"the level already there", {"-rL"}, "", {}, {}},
      {"forced", {"-rN", "-f"}, "", {}, {}},
      {"every kind kept",
       {"-x5", "-e5", "-wN", "-oNew", "-q"},
       "New",
       {'x', 'e', 'w', 'u', 'o', 'q'},
       {}},
      {"the values already there",
       {"-x100", "-e30", "-oOld origin"},
       "Old description",
       {},
       {}},
      {"flags are written, never kept", {"-gp"}, "", {}, {}},
      {"a long description forced is cut, its last blank dropped",
       {"-f"},
       "",
       {},
       {'u'}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = {"-cA"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunSettings s = parsed(args);
    AreaRecord r = make_record(full_area());
    std::string description = c.description;
    if (!c.cut.empty()) {
      description = std::string(68, 'd') + "  tail";
    }
    RulesOutcome o = apply_update_rules(s, description, r.bytes);
    for (size_t i = 0; i < kOwnedFieldCount; ++i) {
      char letter = kOwnedFields[i].letter;
      bool kept =
          std::find(c.kept.begin(), c.kept.end(), letter) != c.kept.end();
      bool cut = std::find(c.cut.begin(), c.cut.end(), letter) != c.cut.end();
      EXPECT_EQ(o.kept[i], kept) << c.name << ", -" << letter;
      EXPECT_EQ(o.cut[i], cut) << c.name << ", -" << letter;
    }
    if (!c.cut.empty()) {
      EXPECT_EQ(get_text(r, kDescription), std::string(68, 'd')) << c.name;
    }
  }
}

// A filled field keeps a value out only where writing it would change a
// byte: the bytes after a text's NUL count, a tab counts as the space it
// becomes, a text counts as cut to the field, a number by both its bytes.
TEST(UpdateRules, AValueKeptOutIsOneThatWouldChangeAByte) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* description;
    std::function<void(AreaRecord*)> fill;  // the filled record's changes
    std::vector<char> kept;                 // the rows' letters
  } cases[] = {
      {"a byte after the origin's NUL",
       {"-oOld origin"},
       "",
       [](AreaRecord* r) { r->bytes[kOrigin.offset + 20] = 'x'; },
       {'o'}},
      {"a tab in the origin given", {"-oOld\torigin"}, "", nullptr, {}},
      {"a tab in the description",
       {"-oNew"},
       "Old\tdescription",
       nullptr,
       {'o'}},
      {"a tab where the field holds another text",
       {},
       "Old\tdescriptions",
       nullptr,
       {'u'}},
      {"an origin cut to the one there",
       {"-o"
        "ooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo"},
       "",
       [](AreaRecord* r) {
         encode_text(r->bytes, kOrigin, std::string(55, 'o'), 55);
       },
       {}},
      {"the QWK tag cut from the tag",
       {"-q"},
       "",
       [](AreaRecord* r) {
         encode_text(r->bytes, kQwkTag, "FIDONET.ECU.", 12);
       },
       {}},
      {"a QWK tag one shorter",
       {"-q"},
       "",
       [](AreaRecord* r) { encode_text(r->bytes, kQwkTag, "FIDONET.ECU", 12); },
       {'q'}},
      {"a number whose low byte is the one there",
       {"-x356"},
       "",
       nullptr,
       {'x'}},
      {"a level's other byte",
       {"-rL"},
       "",
       [](AreaRecord* r) { r->bytes[kReadLevel.offset + 1] ^= 0xFF; },
       {}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = {"-cA"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunSettings s = parsed(args);
    AreaRecord r = make_record(full_area());
    if (c.fill) {
      c.fill(&r);
    }
    AreaRecord before = r;
    RulesOutcome o = apply_update_rules(s, c.description, r.bytes);
    for (size_t i = 0; i < kOwnedFieldCount; ++i) {
      char letter = kOwnedFields[i].letter;
      bool kept =
          std::find(c.kept.begin(), c.kept.end(), letter) != c.kept.end();
      EXPECT_EQ(o.kept[i], kept) << c.name << ", -" << letter;
    }
    EXPECT_EQ(record_bytes(r), record_bytes(before))
        << c.name << ": a filled field is left as it was";
  }
}

// The record's bytes before the rules are had once a rule writes, as they
// were before any did; where none writes, neither the record nor the copy
// is touched.
TEST(UpdateRules, TheBytesBeforeAreCopiedOnlyWhenARuleWrites) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* description;
    bool empty;  // on an empty record, else on a filled one
    bool writes;
  } cases[] = {
      {"every field open", {"-rN", "-q", "-oNew"}, "New", true, true},
      {"every field filled", {"-rN", "-q", "-oNew"}, "New", false, false},
      {"a tab to compare, nothing written",
       {"-oOld\torigin"},
       "",
       false,
       false},
      {"filled, forced", {"-rN", "-f"}, "", false, true},
      {"flags, always written", {"-gp"}, "", false, true},
      {"no value at all", {}, "", true, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = {"-cA"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunSettings s = parsed(args);
    AreaRecord r = make_record(c.empty ? empty_area() : full_area());
    AreaRecord original = r;
    AreaRecord before;
    std::memset(before.bytes, 0x5A, kRecordSize);
    AreaRecord untouched = before;
    RulesOutcome o = apply_update_rules(s, rows_with_values(s), c.description,
                                        r.bytes, before.bytes);
    EXPECT_EQ(o.wrote, c.writes) << c.name;
    EXPECT_EQ(record_bytes(before),
              record_bytes(c.writes ? original : untouched))
        << c.name;
    if (!c.writes) {
      EXPECT_EQ(record_bytes(r), record_bytes(original)) << c.name;
    }
  }
}

TEST(UpdateRules, TextsAreCutAndEndedInsideTheirFields) {
  std::string origin = "-o" + std::string(60, 'o');
  RunSettings s = parsed({"-cA", "-q", "-f", origin.c_str()});
  AreaRecord r = make_record(empty_area());
  encode_text(r.bytes, kTag, std::string(35, 'T'), 35);  // a tag with no NUL
  std::string description(69, 'd');
  EXPECT_TRUE(apply_update_rules(s, description + "xyz", r.bytes).wrote);
  EXPECT_EQ(get_text(r, kDescription), description);
  EXPECT_EQ(r.bytes[69], 0);
  EXPECT_EQ(get_text(r, kOrigin), std::string(55, 'o'));
  EXPECT_EQ(r.bytes[167], 0);
  EXPECT_EQ(get_text(r, kQwkTag), std::string(12, 'T'));
  EXPECT_EQ(r.bytes[477], 0);
  EXPECT_EQ(get_text(r, kTag), std::string(35, 'T'));
}

TEST(UpdateRules, QwkFromAnEmptyTagClearsTheField) {
  RunSettings s = parsed({"-cA", "-q"});
  RecordFields fields;
  AreaRecord r = make_record(fields);
  EXPECT_TRUE(apply_update_rules(s, "", r.bytes).wrote);
  for (size_t i = 465; i < 478; ++i) {
    EXPECT_EQ(r.bytes[i], 0) << i;
  }
}

// A tab would show as a glyph in the board's menus: one in a description
// or an origin written to a record becomes a space.  The QWK tag is the
// area's tag, copied as it is.
TEST(UpdateRules, TabsInWrittenTextsBecomeSpaces) {
  // A tab in the field's last place, the description filling the field
  // (a longer one is cut, and the blanks the cut leaves at its end go).
  const std::string last_tab = std::string(68, 'x') + "\t";
  const std::string last_field = std::string(68, 'x') + " " + '\0';
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* description;
    size_t offset;
    std::string field;  // the field's bytes after the rules, up to its NUL
  } cases[] = {
      {"description from the list",
       {"-cA"},
       "Tab\there\t\tx",
       0,
       std::string("Tab here  x\0", 12)},
      {"origin", {"-cA", "-oA\tB"}, "", 112, std::string("A B\0", 4)},
      {"forced description",
       {"-cA", "-aT", "-uOne\tTwo"},
       "One\tTwo",
       0,
       std::string("One Two\0", 8)},
      {"a tab in the last place", {"-cA"}, last_tab.c_str(), 0, last_field},
  };
  for (const Case& c : cases) {
    RunSettings s = parsed(c.args);
    AreaRecord r = make_record(empty_area());
    EXPECT_TRUE(apply_update_rules(s, c.description, r.bytes).wrote) << c.name;
    EXPECT_EQ(record_bytes(r).substr(c.offset, c.field.size()), c.field)
        << c.name;
  }
  RunSettings s = parsed({"-cA", "-q"});
  RecordFields fields = empty_area();
  fields.tag = "A\tB";
  AreaRecord r = make_record(fields);
  EXPECT_TRUE(apply_update_rules(s, "", r.bytes).wrote);
  EXPECT_EQ(record_bytes(r).substr(465, 4), std::string("A\tB\0", 4))
      << "a tag is copied as it is";
}

}  // namespace
