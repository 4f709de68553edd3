// What the preview says changed in a record, field by field.
#include "areas/changes.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_util.h"

namespace {

TEST(FieldChanges, EachFieldByNameWithItsOldAndNewValue) {
  struct Case {
    const char* name;
    std::function<void(AreaRecord*)> change;
    std::vector<std::string> shown;  // "field: before -> after"
  } cases[] = {
      {"nothing", [](AreaRecord*) {}, {}},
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
      {"a control byte in a text",
       [](AreaRecord* r) { put_text(r, kDescription, "Bell\a"); },
       {"description: \"Old description\" -> \"Bell?\""}},
  };
  for (const Case& c : cases) {
    AreaRecord before = make_record(full_area());
    AreaRecord after = before;
    c.change(&after);
    std::vector<std::string> shown;
    for (const FieldChange& f : field_changes(before, after)) {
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
  std::vector<FieldChange> changes = field_changes(before, after);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_STREQ(changes[0].field, "origin");
  EXPECT_EQ(changes[0].before, changes[0].after);
}

}  // namespace
