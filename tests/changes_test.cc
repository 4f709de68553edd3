// What the preview says changed in a record, field by field.
#include "areas/changes.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/console.h"
#include "report.h"
#include "test_util.h"

namespace {

TEST(FieldChanges, EachFieldByNameWithItsOldAndNewValue) {
  struct Case {
    const char* name;
    std::function<void(AreaRecord*)> change;
    std::vector<std::string> shown;  // "field: before -> after"
  } cases[] = {
      {"nothing", [](AreaRecord*) {}, {}},
      {"a byte the tool does not own",
       [](AreaRecord* r) { put_u16(r, kAreaNumber, 4000); },
       {}},
      {"description",
       [](AreaRecord* r) { put_text(r, kDescription, "New one"); },
       {"description: \"Old description\" -> \"New one\""}},
      {"origin",
       [](AreaRecord* r) { put_text(r, kOrigin, ""); },
       {"origin: \"Old origin\" -> \"\""}},
      {"QWK tag",
       [](AreaRecord* r) { put_text(r, kQwkTag, "FIDONET.ECU."); },
       {"QWK tag: \"OLDQWK\" -> \"FIDONET.ECU.\""}},
      {"limits, signed as the board reads them",
       [](AreaRecord* r) {
         put_u16(r, kMaxMessages, 200);
         put_u16(r, kMaxAge, 40000);
       },
       {"maximum messages: 100 -> 200", "maximum age: 30 -> -25536"}},
      {"levels by name, an unknown one in hex",
       [](AreaRecord* r) {
         put_u8(r, kReadLevel, 0xB0);
         put_u8(r, kWriteLevel, 0x35);
       },
       {"read level: Limited -> Sysop", "write level: Limited -> 0x35"}},
      {"a level cleared",
       [](AreaRecord* r) { put_u8(r, kReadLevel, 0); },
       {"read level: Limited -> none"}},
      {"flags as the summary shows them",
       [](AreaRecord* r) {
         put_u8(r, kAreaAttributes, 0xE3 | 0x04);  // P only
         put_u8(r, kExtraAttributes, 0xFE);        // G cleared
       },
       {"flags: P+ V+ A+ G+ -> P+ V- A- G-"}},
      // The bytes as the file holds them: showing them is the report's.
      {"a control byte and a code-page letter in a text",
       [](AreaRecord* r) { put_text(r, kDescription, "Bell\a caf\x82"); },
       {"description: \"Old description\" -> \"Bell\a caf\x82\""}},
  };
  for (const Case& c : cases) {
    AreaRecord before = make_record(full_area());
    AreaRecord after = before;
    c.change(&after);
    std::vector<std::string> shown;
    for (const FieldChange& f : field_changes(before.bytes, after.bytes)) {
      shown.push_back(std::string(f.field) + ": " + f.before + " -> " +
                      f.after);
    }
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

// Bytes of a text field after its NUL differ, while the text does not:
// the field still changed, and says so.
TEST(FieldChanges, BytesBehindATextCount) {
  AreaRecord before = make_record(full_area());
  AreaRecord after = before;
  after.bytes[kOrigin.offset + 40] = 'x';  // behind "Old origin" and its NUL
  std::vector<FieldChange> changes = field_changes(before.bytes, after.bytes);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_STREQ(changes[0].field, "origin");
  EXPECT_EQ(changes[0].before, changes[0].after);
}

// The preview shows an area's changes with their texts as the console
// shows them: no control byte, and the code page turned into UTF-8 where
// the console speaks it (elsewhere 0x80 to 0x9F, which an 8-bit terminal
// takes as controls, as "?").
TEST(FieldChanges, ThePreviewShowsThemAsTheConsoleShowsThem) {
  struct Case {
    const char* name;
    bool utf8;
    std::string shown;
  } cases[] = {
      // 0x90 is "\xc3\x89", 0x82 "\xc3\xa9" and 0xE1 "\xc3\x9f" in code
      // page 437.
      {"UTF-8 console", true,
       "\nCAF\xc3\x89?[2J (area 7)\n"
       "  description: \"Old description\" -> \"Bell? caf\xc3\xa9 "
       "\xc3\x9f \"\n"},
      {"8-bit console", false,
       "\nCAF??[2J (area 7)\n"
       "  description: \"Old description\" -> \"Bell? caf? \xe1 \"\n"},
  };
  for (const Case& c : cases) {
    RecordFields fields = full_area();
    fields.tag = "CAF\x90\x1b[2J";
    fields.area_number = 7;
    AreaRecord before = make_record(fields);
    AreaRecord after = before;
    put_text(&after, kDescription, "Bell\a caf\x82 \xe1\t");
    ConsoleCharset charset(c.utf8);
    CapturedOutput out;
    EXPECT_TRUE(report::preview_change(before.bytes, after.bytes)) << c.name;
    EXPECT_EQ(out.text(), c.shown) << c.name;
  }
  // No change, nothing shown.
  AreaRecord same = make_record(full_area());
  CapturedOutput out;
  EXPECT_FALSE(report::preview_change(same.bytes, same.bytes));
  EXPECT_EQ(out.text(), "");
}

}  // namespace
