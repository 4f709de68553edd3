#include "export/index_entry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/folders.h"
#include "board_bytes.h"
#include "export/derived_names.h"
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
    RecordFields fields;
    fields.read_level = 0x40;
    fields.area_number = 0x1234;
    AreaRecord r = make_record(fields);
    std::memcpy(r.bytes + kQwkTag.offset, c.qwk, std::strlen(c.qwk));
    if (std::strlen(c.qwk) < 13) {
      r.bytes[kQwkTag.offset + std::strlen(c.qwk)] = 0;
    }
    IndexEntry e = make_index_entry(r.bytes);
    std::string bytes(reinterpret_cast<const char*>(e.bytes), 22);
    EXPECT_EQ(uint8_t(bytes[0]), 0x40) << c.qwk;
    EXPECT_EQ(bytes.substr(1, 4), record_bytes(r).substr(207, 4)) << c.qwk;
    EXPECT_EQ(bytes.substr(5, 13), c.bytes5to17) << c.qwk;
    EXPECT_EQ(bytes.substr(18, 2), "\x34\x12") << c.qwk;
    EXPECT_EQ(bytes.substr(20, 2), record_bytes(r).substr(169, 2)) << c.qwk;
    EXPECT_EQ(bytes, expected_index(record_bytes(r))) << c.qwk;
    std::string index = "before";
    append_index_entry(r.bytes, &index);
    EXPECT_EQ(index, "before" + bytes) << c.qwk;
  }
}

// The index and the backup are named after the configuration file as
// typed: its extension replaced, in lower case only when the extension
// typed holds a lower-case letter and no capital.
TEST(DerivedNames, FromTheFileNamesLastDot) {
  struct Case {
    const char* config;  // names the case
    const char* index;   // nullptr: none
    const char* backup;
  } cases[] = {
      {"SYSMSG.DAT", "SYSMSG.IDX", "SYSMSG.BAK"},
      {"sysmsg.dat", "sysmsg.idx", "sysmsg.bak"},
      {"SYSMSG.dat", "SYSMSG.idx", "SYSMSG.bak"},
      {"sysmsg.DAT", "sysmsg.IDX", "sysmsg.BAK"},
      {"SysMsg.Dat", "SysMsg.IDX", "SysMsg.BAK"},
      {"board.d4t", "board.idx", "board.bak"},
      {"board.123", "board.IDX", "board.BAK"},
      {"D:\\LORA\\SYSMSG.DAT", "D:\\LORA\\SYSMSG.IDX", "D:\\LORA\\SYSMSG.BAK"},
      {"/BBS/LORA/SYSMSG.DAT", "/BBS/LORA/SYSMSG.IDX", "/BBS/LORA/SYSMSG.BAK"},
      {"/bbs/Lora/sysmsg.dat", "/bbs/Lora/sysmsg.idx", "/bbs/Lora/sysmsg.bak"},
      {"SYSMSG.", "SYSMSG.IDX", "SYSMSG.BAK"},
      {"A.B.C", "A.B.IDX", "A.B.BAK"},
      {"a.b.c", "a.b.idx", "a.b.bak"},
      {"SYSMSG", nullptr, "SYSMSG.BAK"},
      {"sysmsg", nullptr, "sysmsg.BAK"},
      {"D:/BBS.V2/SYSMSG", nullptr, "D:/BBS.V2/SYSMSG.BAK"},
      {"./SYSMSG", nullptr, "./SYSMSG.BAK"},
      {"../bbs.v2/SYSMSG.DAT", "../bbs.v2/SYSMSG.IDX", "../bbs.v2/SYSMSG.BAK"},
  };
  for (const Case& c : cases) {
    std::string index = "<untouched>";
    bool ok = derive_index_path(c.config, &index);
    EXPECT_EQ(ok, c.index != nullptr) << c.config;
    EXPECT_EQ(index, c.index ? c.index : "<untouched>") << c.config;
    EXPECT_EQ(derive_backup_path(c.config), c.backup) << c.config;
  }
}

// The older backups are named as the backup is, with ".B" and two digits
// for ".BAK".
TEST(DerivedNames, NumberedBackupsTakeTheExtensionsCase) {
  struct Case {
    const char* config;
    int number;
    const char* older;
  } cases[] = {
      {"SYSMSG.DAT", 3, "SYSMSG.B03"},
      {"sysmsg.dat", 3, "sysmsg.b03"},
      {"SysMsg.Dat", 12, "SysMsg.B12"},
      {"board.123", 1, "board.B01"},
      {"SQUISH.CFG", 99, "SQUISH.B99"},
      {"SYSMSG", 7, "SYSMSG.B07"},
      {"/BBS/LORA/sysmsg.dat", 40, "/BBS/LORA/sysmsg.b40"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(derive_numbered_backup_path(c.config, c.number), c.older)
        << c.config;
  }
}

// A backslash ends a folder where the system says so (Windows); elsewhere
// it is a character of the name, and the extension runs to the end of the
// name typed.  A dot in a folder's name is never the extension's.
TEST(DerivedNames, TheSystemsSeparatorsEndTheFolder) {
  bool backslash_ends = kFolderSeparators.find('\\') != std::string_view::npos;
  struct Names {
    const char* index;  // nullptr: none
    const char* backup;
    const char* older;  // numbered 2
  };
  struct Case {
    const char* config;  // names the case
    Names posix;
    Names windows;
  } cases[] = {
      {"D:\\BBS.V2\\SYSMSG",
       {"D:\\BBS.IDX", "D:\\BBS.BAK", "D:\\BBS.B02"},
       {nullptr, "D:\\BBS.V2\\SYSMSG.BAK", "D:\\BBS.V2\\SYSMSG.B02"}},
      {"d:\\bbs.v2\\sysmsg",
       {"d:\\bbs.idx", "d:\\bbs.bak", "d:\\bbs.b02"},
       {nullptr, "d:\\bbs.v2\\sysmsg.BAK", "d:\\bbs.v2\\sysmsg.B02"}},
      {"D:\\BBS.V2\\SYSMSG.DAT",
       {"D:\\BBS.V2\\SYSMSG.IDX", "D:\\BBS.V2\\SYSMSG.BAK",
        "D:\\BBS.V2\\SYSMSG.B02"},
       {"D:\\BBS.V2\\SYSMSG.IDX", "D:\\BBS.V2\\SYSMSG.BAK",
        "D:\\BBS.V2\\SYSMSG.B02"}},
  };
  for (const Case& c : cases) {
    const Names& want = backslash_ends ? c.windows : c.posix;
    std::string index = "<untouched>";
    bool ok = derive_index_path(c.config, &index);
    EXPECT_EQ(ok, want.index != nullptr) << c.config;
    EXPECT_EQ(index, want.index ? want.index : "<untouched>") << c.config;
    EXPECT_EQ(derive_backup_path(c.config), want.backup) << c.config;
    EXPECT_EQ(derive_numbered_backup_path(c.config, 2), want.older) << c.config;
  }
}

// A name in the backup's folder is an older backup of the file when it is
// the file's numbered name, letters in any case, with a number from 1 to 99.
TEST(DerivedNames, NumberedBackupsAreFoundWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* config;
    const char* entry;
    int number;  // 0: no older backup of it
  } cases[] = {
      {"as named", "SYSMSG.DAT", "SYSMSG.B03", 3},
      {"lower case", "SYSMSG.DAT", "sysmsg.b03", 3},
      {"mixed case", "sysmsg.dat", "SysMsg.B42", 42},
      {"the last", "SYSMSG.DAT", "SYSMSG.B99", 99},
      {"the first", "SYSMSG.DAT", "SYSMSG.B01", 1},
      {"no number 0", "SYSMSG.DAT", "SYSMSG.B00", 0},
      {"the newest backup", "SYSMSG.DAT", "SYSMSG.BAK", 0},
      {"one digit", "SYSMSG.DAT", "SYSMSG.B3", 0},
      {"three digits", "SYSMSG.DAT", "SYSMSG.B103", 0},
      {"another file's", "SYSMSG.DAT", "SQUISH.B03", 0},
      {"a longer name", "SYSMSG.DAT", "SYSMSG2.B03", 0},
      {"a sign", "SYSMSG.DAT", "SYSMSG.B+3", 0},
      {"from a path", "/bbs/SYSMSG.DAT", "sysmsg.b05", 5},
      {"no extension", "SYSMSG", "SYSMSG.B05", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numbered_backup_number(c.config, c.entry), c.number) << c.name;
  }
}

// A stretch of an index compared with the entries of its records: of the
// whole entries both have, those that differ.
TEST(IndexComparison, CountsTheEntriesThatDiffer) {
  std::string entries;
  for (uint16_t number : {1, 2, 3}) {
    RecordFields fields;
    fields.area_number = number;
    fields.qwk_tag = "AREA" + std::to_string(number);
    entries += expected_index(record_bytes(make_record(fields)));
  }
  ASSERT_EQ(entries.size(), 66u);
  auto with_byte = [&](size_t at, char byte) {
    std::string index = entries;
    index[at] = byte;
    return index;
  };
  struct Case {
    const char* name;
    std::string wanted;
    std::string held;
    uint64_t differing;
  } cases[] = {
      {"the same", entries, entries, 0},
      {"nothing", "", "", 0},
      {"one byte of the second entry", entries, with_byte(30, 'x'), 1},
      {"the first and last byte of the first entry", entries,
       with_byte(0, 'x').replace(21, 1, "y"), 1},
      {"every entry", entries, std::string(66, '\xee'), 3},
      {"an entry short, the others the same", entries, entries.substr(0, 44),
       0},
      {"an entry short, one of the others differing", entries,
       with_byte(3, 'x').substr(0, 44), 1},
      {"a last entry cut short, differing", entries,
       with_byte(50, 'x').substr(0, 60), 0},
      {"an index longer than the records' entries", entries.substr(0, 22),
       entries, 0},
      {"an empty index", entries, "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(differing_entries(c.wanted, c.held), c.differing) << c.name;
  }
}

}  // namespace
