#include "export/index_entry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board_bytes.h"
#include "test_util.h"

namespace {

TEST(IndexEntry, BuiltFromTheRecord) {
  struct Case {
    const char* qwk;  // names the case
    std::string bytes5to17;
  } cases[] = {
      {"", std::string(13, '\0')},
      {"SHORT", std::string("SHORT") + std::string(8, '\0')},
      {"TWELVE_CHARS", std::string("TWELVE_CHARS") + '\0'},
      {"THIRTEEN_CHAR", std::string("THIRTEEN_CHA") + '\0'},  // no NUL in field
  };
  for (const Case& c : cases) {
    RecordSpec fields;
    fields.read_level = 0x40;
    fields.area_number = 0x1234;
    AreaRecord r = make_record(fields);
    std::memcpy(r.bytes + kQwkTag.offset, c.qwk, std::strlen(c.qwk));
    if (std::strlen(c.qwk) < 13) {
      r.bytes[kQwkTag.offset + std::strlen(c.qwk)] = 0;
    }
    IndexEntry e = make_index_entry(r);
    std::string bytes(reinterpret_cast<const char*>(e.bytes), 22);
    EXPECT_EQ(uint8_t(bytes[0]), 0x40) << c.qwk;
    EXPECT_EQ(bytes.substr(1, 4), record_bytes(r).substr(207, 4)) << c.qwk;
    EXPECT_EQ(bytes.substr(5, 13), c.bytes5to17) << c.qwk;
    EXPECT_EQ(bytes.substr(18, 2), "\x34\x12") << c.qwk;
    EXPECT_EQ(bytes.substr(20, 2), record_bytes(r).substr(169, 2)) << c.qwk;
    EXPECT_EQ(bytes, expected_index(record_bytes(r))) << c.qwk;
  }
}

TEST(IndexPath, DerivedFromTheFileNamesLastDot) {
  struct Case {
    const char* config;  // names the case
    const char* index;   // nullptr: refused
  } cases[] = {
      {"SYSMSG.DAT", "SYSMSG.IDX"},
      {"D:\\LORA\\SYSMSG.DAT", "D:\\LORA\\SYSMSG.IDX"},
      {"/BBS/LORA/SYSMSG.DAT", "/BBS/LORA/SYSMSG.IDX"},
      {"SYSMSG.", "SYSMSG.IDX"},
      {"A.B.C", "A.B.IDX"},
      {"SYSMSG", nullptr},
      {"D:/BBS.V2/SYSMSG", nullptr},
      {"./SYSMSG", nullptr},
      {"../BBS.V2/SYSMSG.DAT", "../BBS.V2/SYSMSG.IDX"},
      {"D:\\BBS.V2\\SYSMSG", "D:\\BBS.IDX"},  // a backslash is a character
  };
  for (const Case& c : cases) {
    std::string index;
    bool ok = derive_index_path(c.config, &index);
    EXPECT_EQ(ok, c.index != nullptr) << c.config;
    if (ok && c.index) {
      EXPECT_EQ(index, c.index) << c.config;
    }
  }
}

}  // namespace
