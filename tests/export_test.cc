/*
 * Checks how area records become 22-byte index entries, index file names and lines of the Squish
 * list, and then how a rebuild puts these on disk. The first three tests call one function each
 * over a table of cases. The rebuild tests go through Board, which lays out a small configuration
 * in a temporary folder, opens the derived files and then runs the rebuild over them. Board takes
 * its expected index from make_index_entry, so those tests check the handling of files and lean on
 * the IndexEntry test for the bytes themselves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "export/index.h"
#include "export/squish.h"
#include "test_util.h"

namespace {

// Runs the arguments through the real parser, with its output captured. "korvane" fills argv[0],
// the program's name. The parser's result is not looked at, so callers should pass arguments it
// accepts.
RunSettings parsed(std::vector<std::string> args) {
  CapturedOutput quiet;
  std::vector<const char*> argv = {"korvane"};
  for (const std::string& a : args) {
    // These pointers borrow from args, which must stay unchanged until the parser has run.
    argv.push_back(a.c_str());
  }
  RunSettings s;
  parse_arguments(int(argv.size()), argv.data(), &s);
  return s;
}

// Pins the layout of an entry: byte 0 is the read level, 1 to 4 repeat record bytes 207 to 210, 5
// to 17 hold the tag, 18 and 19 the area number, and 20 and 21 repeat record bytes 169 and 170.
TEST(IndexEntry, BuiltFromTheRecord) {
  struct Case {
    const char* qwk;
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
    // A shorter tag gets its NUL here. "THIRTEEN_CHAR" fills all 13 bytes and leaves no room for
    // one, so the entry has to cut it to 12 characters and end it itself.
    if (std::strlen(c.qwk) < 13) {
      r.bytes[kQwkTag.offset + std::strlen(c.qwk)] = 0;
    }
    IndexEntry e = make_index_entry(r);
    std::string bytes(reinterpret_cast<const char*>(e.bytes), 22);
    EXPECT_EQ(uint8_t(bytes[0]), 0x40) << c.qwk;
    EXPECT_EQ(bytes.substr(1, 4), record_bytes(r).substr(207, 4)) << c.qwk;
    EXPECT_EQ(bytes.substr(5, 13), c.bytes5to17) << c.qwk;
    // The area number is stored low byte first: 0x1234 becomes 34 12.
    EXPECT_EQ(bytes.substr(18, 2), "\x34\x12") << c.qwk;
    EXPECT_EQ(bytes.substr(20, 2), record_bytes(r).substr(169, 2)) << c.qwk;
  }
}

// The text after the last dot is replaced by IDX, but a dot counts only when it follows the last
// slash. "D:/BBS.V2/SYSMSG" is therefore refused, since its only dot belongs to a folder, while
// "A.B.C" loses just the C.
TEST(IndexPath, DerivedFromTheFileNamesLastDot) {
  struct Case {
    const char* config;
    const char* index;  // nullptr: refused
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
    // A refused case has a null index, which must not reach the comparison with a std::string.
    if (ok && c.index) {
      EXPECT_EQ(index, c.index) << c.config;
    }
  }
}

TEST(SquishLines, OneTableOfRecords) {
  struct Case {
    const char* name;
    RecordSpec fields;
    std::vector<std::string> lines;
  };
  // Builds a record from the fields that decide the lines. The two defaults stand for an area that
  // is not left out and has number 0.
  auto fields = [](const char* tag, const char* path, uint8_t area,
                 uint8_t extra = 0, uint16_t number = 0) {
    RecordSpec s;
    s.tag = tag;
    s.base_path = path;
    s.area_attributes = area;
    s.extra_attributes = extra;
    s.area_number = number;
    return s;
  };
  RecordSpec zero;
  zero.fill_unused = false;
  // In the area attributes 0x01 gives an EchoArea line, 0x02 a NetArea line, both give two lines
  // and neither gives LocalArea; 0x40 adds "-$". 0xBC has none of these three bits, so it is plain
  // local. Extra attribute 0x02 drops the area, and 0xFD has every bit but that one. An empty tag
  // becomes Area_ and the number read as signed 16 bits: 40000 - 65536 = -25536.
  Case cases[] = {
      {"echo with -$", fields("fidonet.ecu", "d:\\msg\\ecu", 0x41),
       {"EchoArea FIDONET.ECU D:\\MSG\\ECU -$"}},
      {"echo", fields("fidonet.ecu", "d:\\msg\\ecu", 0x01),
       {"EchoArea FIDONET.ECU D:\\MSG\\ECU "}},
      {"empty tag", fields("", "d:\\msg\\local", 0x00, 0, 7),
       {"LocalArea Area_7 D:\\MSG\\LOCAL "}},
      {"area number above 32767", fields("", "p", 0x02, 0, 40000),
       {"NetArea Area_-25536 P "}},
      {"left out", fields("fidonet.ecu", "d:\\msg\\ecu", 0xFF, 0x02), {}},
      {"local", fields("LOCAL", "msg/local", 0xBC, 0xFD),
       {"LocalArea LOCAL MSG/LOCAL "}},
      // The tosser rejects a line without a path on every start.
      {"all zero bytes: no path, no line", zero, {}},
      {"Hudson area: no path, no line", fields("GENERAL", "", 0x01, 0, 3), {}},
      {"echo and net", fields("both", "x", 0x43),
       {"EchoArea BOTH X -$", "NetArea BOTH X -$"}},
      {"only a to z upper-cased", fields("t\xe9g", "p\xe0th", 0x01),
       {"EchoArea T\xe9G P\xe0TH "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(squish_lines(make_record(c.fields)), c.lines) << c.name;
  }
  // A base path with no NUL in its 40 bytes is read as those 40.
  AreaRecord r = make_record(fields("T", "", 0x01));
  std::memset(r.bytes + kBasePath.offset, 'p', kBasePath.width);
  EXPECT_EQ(squish_lines(r),
            std::vector<std::string>{"EchoArea T " + std::string(40, 'P') + " "});
}

// ---- The rebuild over real files ----------------------------------------

struct Board {
  TempDir dir;
  std::vector<AreaRecord> records;
  std::string config_bytes;
  Board() {
    RecordSpec a;
    a.tag = "fidonet.ecu";
    a.base_path = "d:\\msg\\ecu";
    a.area_attributes = 0x41;
    a.qwk_tag = "ECU";
    a.read_level = 0x40;
    a.area_number = 1;
    RecordSpec b;
    b.tag = "LOCAL";
    b.base_path = "msg/local";
    b.area_number = 2;
    RecordSpec c;
    c.tag = "HIDDEN";
    c.extra_attributes = 0x02;
    c.area_number = 3;
    records = {make_record(a), make_record(b), make_record(c)};
    // The four extra bytes are too few for a record, and no index entry may come from them.
    config_bytes = records_bytes(records) + "tail";
    write_file(dir.file("SYSMSG.DAT"), config_bytes);
  }
  // Works from the records in memory, not from the file, giving 3 * 22 = 66 bytes here. A test
  // that rewrites the file must change the records as well if it uses this.
  std::string expected_index() const {
    std::string bytes;
    for (const AreaRecord& r : records) {
      IndexEntry e = make_index_entry(r);
      bytes.append(reinterpret_cast<const char*>(e.bytes), 22);
    }
    return bytes;
  }
  // Prepares the index and, with -s, the Squish list as a run does before
  // any record changes, then rebuilds them.  `before_rebuild` runs between
  // the two, so that a test can inject a fault into the rebuild alone.
  std::string rebuild(const std::vector<std::string>& args, bool* ok,
                      const std::function<void()>& before_rebuild = [] {}) {
    RunSettings s = parsed(args);
    CapturedOutput out;
    platform::ByteFile config;
    std::string err;
    std::string found;
    // The typed name may differ from the file's in case, as "SysMsg.Dat" does from SYSMSG.DAT, so
    // the name to open comes from the lookup.
    EXPECT_TRUE(platform::find_file(s.config_name, &found));
    EXPECT_TRUE(config.open_existing(found, &err));
    DerivedFiles files;
    std::string index_name;
    // The index name is derived twice: from config_path for the path kept in files, and from
    // config_name for the lookup on disk.
    EXPECT_TRUE(derive_index_path(s.config_path, &files.index_path));
    EXPECT_TRUE(derive_index_path(s.config_name, &index_name));
    EXPECT_TRUE(platform::find_file(index_name, &found));
    EXPECT_TRUE(files.index.create(found, &err)) << err;
    // Without -s the squish path is empty, and files.squish is never created.
    files.write_squish = !s.squish_path.empty();
    if (files.write_squish) {
      EXPECT_TRUE(platform::find_new_file(s.squish_name, &found));
      EXPECT_TRUE(files.squish.create(found, &err)) << err;
    }
    before_rebuild();
    *ok = rebuild_derived_files(s, config, &files);
    return out.text();
  }
};

// The carriage return and 79 spaces blank the current screen line before the message starts.
const std::string kHead = "\r" + std::string(79, ' ') + "\nWriting Index. . .";
// HIDDEN has no line because of its extra attribute 0x02. The CR LF endings are added by the
// rebuild; squish_lines returns lines without them.
const std::string kSquishLines =
    "EchoArea FIDONET.ECU D:\\MSG\\ECU -$\r\nLocalArea LOCAL MSG/LOCAL \r\n";

TEST(Rebuild, RewritesTheIndexCutToSizeAndWritesTheList) {
  Board board;
  // 200 old bytes are more than the 66 new ones, so any remainder of the old index would show.
  write_file(board.dir.file("sysmsg.idx"), std::string(200, '\xee'));
  write_file(board.dir.file("Squish.Cfg"), "old list\r\n");
  // The list is replaced by a rename, so its permissions survive only if they are carried over to
  // the new file.
  chmod(board.dir.file("Squish.Cfg").c_str(), 0640);
  bool ok;
  std::string out = board.rebuild(
      {"-c" + board.dir.file("SysMsg.Dat"), "-s" + board.dir.file("SQUISH.CFG")},
      &ok);
  EXPECT_TRUE(ok);
  std::string squish_path = board.dir.file("SQUISH.CFG");
  // The message shows the whole path in upper case, folders included. The cast matters because
  // toupper is undefined for negative char values.
  for (char& ch : squish_path) {
    ch = char(std::toupper((unsigned char)ch));
  }
  EXPECT_EQ(out, kHead + " (& writing " + squish_path + "). . . Done.\n");
  EXPECT_EQ(read_file(board.dir.file("sysmsg.idx")), board.expected_index());
  EXPECT_EQ(read_file(board.dir.file("Squish.Cfg")), kSquishLines);
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("Squish.Cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The old spellings must stay: a second file named SQUISH.CFG or SYSMSG.IDX would mean that the
  // lookup had missed the existing one.
  EXPECT_EQ(list_folder(board.dir.path()),
            (std::vector<std::string>{"SYSMSG.DAT", "Squish.Cfg", "sysmsg.idx"}));
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), board.config_bytes);
}

TEST(Rebuild, AListWithNoLinesIsEmptied) {
  Board board;
  // No records means no index entries and no list lines. Both files must still be replaced, or the
  // old contents would outlive the areas they describe.
  board.records.resize(0);
  write_file(board.dir.file("SYSMSG.DAT"), "");
  write_file(board.dir.file("SYSMSG.IDX"), "old");
  write_file(board.dir.file("SQUISH.CFG"), "old list\r\n");
  bool ok;
  board.rebuild({"-c" + board.dir.file("SYSMSG.DAT"),
                 "-s" + board.dir.file("SQUISH.CFG")},
                &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")), "");
  EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")), "");
}

// Each failure stops the rebuild and names the file.  A file whose rename
// had not happened is left as it was; one renamed into place whose folder
// could not be synced is reported all the same.  No temporary file is left.
TEST(Rebuild, FailuresAreReportedAndLeaveFilesOldOrNew) {
  using platform::FileOp;
  struct Case {
    const char* name;
    FileOp op;
    // Counts calls of op from the start of the rebuild, over both files. Syncs run in the order
    // index, index's folder, list, list's folder, so 3 is the list itself. A change in the order
    // of steps in the rebuild shifts these numbers.
    int nth;
    const char* names;  // which file the message must name
    // True once the rename has happened: a fault in opening or syncing the folder comes after it,
    // so the new contents are already in place.
    bool index_new;
    bool squish_new;
  } cases[] = {
      {"reading the records", FileOp::kRead, 2, "SYSMSG.DAT", false, false},
      {"writing the index", FileOp::kWrite, 1, "SYSMSG.IDX", false, false},
      {"syncing the index", FileOp::kSync, 1, "SYSMSG.IDX", false, false},
      {"closing the index", FileOp::kClose, 1, "SYSMSG.IDX", false, false},
      {"renaming the index", FileOp::kRename, 1, "SYSMSG.IDX", false, false},
      {"opening the index's folder", FileOp::kOpen, 1, "SYSMSG.IDX", true,
       false},
      {"syncing the index's folder", FileOp::kSync, 2, "SYSMSG.IDX", true,
       false},
      {"writing the list", FileOp::kWrite, 2, "SQUISH.CFG", true, false},
      {"syncing the list", FileOp::kSync, 3, "SQUISH.CFG", true, false},
      {"closing the list", FileOp::kClose, 2, "SQUISH.CFG", true, false},
      {"renaming the list", FileOp::kRename, 2, "SQUISH.CFG", true, false},
      {"syncing the list's folder", FileOp::kSync, 4, "SQUISH.CFG", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    write_file(board.dir.file("SYSMSG.IDX"), "old index");
    write_file(board.dir.file("SQUISH.CFG"), "old list\r\n");
    bool ok;
    std::string out = board.rebuild(
        {"-c" + board.dir.file("SYSMSG.DAT"),
         "-s" + board.dir.file("SQUISH.CFG")},
        &ok, [&] {
          platform::clear_faults();
          platform::inject_fault(c.op, c.nth, EIO);
        });
    // Disarms a fault that never fired, so that it cannot hit a later call or the next case.
    platform::clear_faults();
    EXPECT_FALSE(ok);
    // The leading slash ties the match to the last part of a path, and the rest is the system's
    // text for EIO.
    std::string named = "/" + std::string(c.names) + ": Input/output error\n";
    EXPECT_NE(out.find(named), std::string::npos) << out;
    // The note about the list is due in index failures too, since the list is then never reached.
    EXPECT_EQ(out.find("SQUISH.CFG left as it was.\n") != std::string::npos,
              !c.squish_new)
        << out;
    EXPECT_EQ(out.find(" Done."), std::string::npos) << out;
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
              c.index_new ? board.expected_index() : "old index");
    EXPECT_EQ(read_file(board.dir.file("SQUISH.CFG")),
              c.squish_new ? kSquishLines : "old list\r\n");
    EXPECT_EQ(list_folder(board.dir.path()),
              (std::vector<std::string>{"SQUISH.CFG", "SYSMSG.DAT", "SYSMSG.IDX"}));
  }
}

}  // namespace
