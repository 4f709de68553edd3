// The record layout against the file format as the tests know it
// (board_bytes.h), and the field helpers on a record's bytes.
#include "record/layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "area_record.h"
#include "board_bytes.h"
#include "test_util.h"

namespace {

// A wrong offset or width in the layout writes into the board's own bytes.
TEST(Layout, OwnedFieldsLieWhereTheFileFormatPutsThem) {
  struct Case {
    const char* name;
    Field field;
  } cases[] = {
      {"description", kDescription},
      {"origin", kOrigin},
      {"area attributes", kAreaAttributes},
      {"read level", kReadLevel},
      {"write level", kWriteLevel},
      {"maximum messages", kMaxMessages},
      {"maximum age", kMaxAge},
      {"extra attributes", kExtraAttributes},
      {"QWK tag", kQwkTag},
  };
  ASSERT_EQ(std::size(cases), std::size(kOwnedBytes));
  // Rows are paired by position with kOwnedBytes, so the names are compared as well: a row moved
  // on one side shows up by name instead of as a puzzling offset.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_STREQ(cases[i].name, kOwnedBytes[i].name);
    EXPECT_EQ(cases[i].field.offset, kOwnedBytes[i].offset) << cases[i].name;
    EXPECT_EQ(cases[i].field.width, kOwnedBytes[i].width) << cases[i].name;
  }
  // The three area flags or-ed together must equal the owned mask exactly, so a bit too many fails
  // as well as one too few.
  EXPECT_EQ(kAreaFlagP | kAreaFlagV | kAreaFlagA, kOwnedAreaBits);
  EXPECT_EQ(kExtraFlagG, kOwnedExtraBits);
}

TEST(Layout, IndexEntryPartsLieWhereTheFileFormatPutsThem) {
  struct Case {
    const char* name;
    Field entry;
    Field record;
  } cases[] = {
      {"read level", kEntryReadLevel, kReadLevel},
      {"read extra", kEntryReadExtra, kReadExtra},
      {"QWK tag", kEntryQwkTag, kQwkTag},
      {"area number", kEntryAreaNumber, kAreaNumber},
      {"aux word", kEntryAuxWord, kAuxWord},
  };
  ASSERT_EQ(std::size(cases), std::size(kIndexEntryParts));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The part's one width is held against the entry's field, while the entry and the record have
    // an offset of their own to compare.
    const EntryPart& part = kIndexEntryParts[i];
    EXPECT_STREQ(cases[i].name, part.name);
    EXPECT_EQ(cases[i].entry.offset, part.entry_offset) << part.name;
    EXPECT_EQ(cases[i].entry.width, part.width) << part.name;
    EXPECT_EQ(cases[i].record.offset, part.record_offset) << part.name;
  }
  EXPECT_EQ(kIndexEntrySize, kEntrySize);
}

TEST(AreaRecord, TextFieldsReadToTheirNulOrTheirEnd) {
  AreaRecord r = make_record(RecordFields());
  EXPECT_EQ(get_text(r, kTag), "");
  encode_text(r.bytes, kTag, "GENERAL", 35);
  r.bytes[205] = 'x';  // a byte after the NUL, as real boards have
  EXPECT_EQ(get_text(r, kTag), "GENERAL");
  AreaRecord before = r;
  // Fifty characters go into a field that holds 40. The 40 read back leave no NUL to stop at, so
  // reading must end at the field's width, and the 400 bytes from 112 on must equal the copy taken
  // before the write.
  encode_text(r.bytes, kBasePath, std::string(50, 'p'), 50);
  EXPECT_EQ(get_text(r, kBasePath), std::string(40, 'p'));
  EXPECT_EQ(std::memcmp(r.bytes + 112, before.bytes + 112, 400), 0)
      << "the next field is untouched";
}

TEST(AreaRecord, NumbersAreLittleEndian) {
  AreaRecord r = make_record(RecordFields());
  put_u16(&r, kMaxMessages, 0x1234);
  EXPECT_EQ(r.bytes[217], 0x34);
  EXPECT_EQ(r.bytes[218], 0x12);
  EXPECT_EQ(get_u16(r, kMaxMessages), 0x1234);
}

TEST(AreaRecord, TextsAreCutToTheirCapacity) {
  AreaRecord r = make_record(RecordFields());
  // Of the 13 characters 12 stay, and byte 477 takes the NUL. Byte 478 is expected to be its
  // offset xor 0xA5, cut to a byte: 0x1DE ^ 0xA5 is 0x17B, so 0x7B.
  put_text(&r, kQwkTag, "THIRTEEN_CHAR");
  EXPECT_EQ(get_text(r, kQwkTag), "THIRTEEN_CHA");
  EXPECT_EQ(r.bytes[477], 0);
  EXPECT_EQ(r.bytes[478], uint8_t(0xA5 ^ 478)) << "the next byte is untouched";
}

}  // namespace
