// Writes a board for trying the tool: SYSMSG.DAT, its SYSMSG.IDX and a
// FIDONET.NA.
//
//   make_board demo FOLDER          the small demo board bundled in demo/
//   make_board big FOLDER AREAS LINES
//                                   AREAS area records and a list of LINES
//                                   lines, for the benchmark and the tests
//
// Records are built field by field.  The demo board's records hold what a
// board's own would: zeros where the board keeps nothing.  The big board's
// bytes that the tool does not own get a pattern instead, so that a run
// that disturbs them shows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "area_record.h"
#include "export/index_entry.h"

namespace {

struct Area {
  const char* tag;
  const char* base_path;  // a *.MSG folder ends in a backslash
  uint8_t area_attributes;
  uint8_t extra_attributes;
  const char* description;
  uint8_t read_level;
  uint8_t write_level;
  uint16_t max_messages;
  uint16_t max_age;
  uint8_t hudson_board;  // a Hudson area's board number, else 0
};

// Where the board keeps a Hudson area's board number: the last byte of the
// tag field, after the tag's NUL, as the board's own files have it.
constexpr size_t kHudsonBoard = kTag.end() - 1;

AreaRecord make_area(const Area& a, uint16_t number, bool pattern) {
  AreaRecord r;
  for (size_t i = 0; i < kRecordSize; ++i) {
    r.bytes[i] = pattern ? uint8_t((i * 7 + number) & 0x3F) : 0;
  }
  put_text(&r, kDescription, a.description);
  put_u16(&r, kAreaNumber, number);
  put_text(&r, kBasePath, a.base_path);
  put_text(&r, kOrigin, "");
  put_u8(&r, kAreaAttributes, a.area_attributes);
  put_text(&r, kTag, a.tag);
  if (a.hudson_board != 0) {
    r.bytes[kHudsonBoard] = a.hudson_board;
  }
  put_u8(&r, kReadLevel, a.read_level);
  put_u8(&r, kWriteLevel, a.write_level);
  put_u16(&r, kMaxMessages, a.max_messages);
  put_u16(&r, kMaxAge, a.max_age);
  put_u8(&r, kExtraAttributes, a.extra_attributes);
  put_text(&r, kQwkTag, "");
  return r;
}

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  f.close();
  if (!f) {
    std::fprintf(stderr, "make_board: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::string stale_index(size_t records) {
  // An index from before the run: right length, nothing in it yet.
  return std::string(records * kIndexEntrySize, '\0');
}

int demo(const std::string& folder) {
  // A netmail area, the sysop's mail left out of the Squish list, Squish
  // and *.MSG echoes (one with a lower-case tag), a Hudson echo, and local
  // areas; some described and with levels and limits set, most not.
  const Area kAreas[] = {
      {"", "MSG\\NET\\", 0x02, 0x00, "Netmail", 0xB0, 0xB0, 200, 14, 0},
      {"", "MSG\\SYSOP\\", 0x00, 0x02, "SysOp's personal mail", 0xB0, 0xB0, 200,
       14, 0},
      {"FIDOSOFT.NEWS", "MSG\\FSNEWS", 0x41, 0x00, "", 0, 0, 0, 0, 0},
      {"HOLYSMOKE", "MSG\\HOLY\\", 0x01, 0x00, "", 0, 0, 0, 0, 0},
      {"bbs_ads", "MSG\\BBSADS", 0x41, 0x00, "", 0, 0, 0, 0, 0},
      {"ANSI_ART", "MSG\\ANSIART\\", 0x01, 0x00, "Our own art area", 0x30, 0x40,
       500, 30, 0},
      {"BBS.CHAT", "", 0x01, 0x00, "", 0, 0, 0, 0, 1},
      {"MONKEY_BUS", "MSG\\MONKEY\\", 0x00, 0x00, "", 0, 0, 0, 0, 0},
      {"LOCAL.CHAT", "MSG\\LOCAL\\", 0x00, 0x00, "Local chat", 0, 0x40, 0, 0,
       0},
  };
  std::string dat;
  uint16_t number = 1;
  for (const Area& a : kAreas) {
    AreaRecord r = make_area(a, number++, false);
    dat.append(reinterpret_cast<const char*>(r.bytes), kRecordSize);
  }
  const char kList[] =
      "FIDOSOFT.NEWS FidoNet software news\r\n"
      "HOLYSMOKE\tSmokers and those who put up with them\r\n"
      "BBS_ADS      Adverts for boards\r\n"
      "ANSI_ART     ANSI and ASCII art\r\n"
      "HOLYSMOKE    A second line for the same tag is never used\r\n"
      "BBS.CHAT     Talk about boards\r\n"
      "GARDENING    Gardens, plots and allotments\r\n"
      "\x1a";
  return write(folder + "/SYSMSG.DAT", dat) &&
                 write(folder + "/SYSMSG.IDX",
                       stale_index(sizeof kAreas / sizeof kAreas[0])) &&
                 write(folder + "/FIDONET.NA", kList)
             ? 0
             : 1;
}

int big(const std::string& folder, long areas, long lines) {
  std::string dat;
  dat.reserve(size_t(areas) * kRecordSize);
  char tag[40];
  for (long i = 0; i < areas; ++i) {
    // Every third area's tag is in the list; the others are not.
    std::snprintf(tag, sizeof tag, i % 3 ? "LOCAL.%05ld" : "ECHO.%07ld",
                  i % 3 ? i : (i * 7919) % (lines ? lines : 1));
    Area a = {tag, "MSG\\AREA\\", 0x01, 0x00, "", 0, 0, 0, 0, 0};
    AreaRecord r = make_area(a, uint16_t(i + 1), true);
    dat.append(reinterpret_cast<const char*>(r.bytes), kRecordSize);
  }
  std::string list;
  char line[160];
  for (long i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line,
                  "echo.%07ld   Discussion area number %ld of the backbone, "
                  "with a longish description\r\n",
                  i, i);
    list += line;
  }
  return write(folder + "/SYSMSG.DAT", dat) &&
                 write(folder + "/SYSMSG.IDX", stale_index(size_t(areas))) &&
                 write(folder + "/FIDONET.NA", list)
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "demo") == 0) {
    return demo(argv[2]);
  }
  if (argc == 5 && std::strcmp(argv[1], "big") == 0) {
    return big(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  }
  std::fprintf(stderr,
               "usage: make_board demo FOLDER\n"
               "       make_board big FOLDER AREAS LINES\n");
  return 2;
}
