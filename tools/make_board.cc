// Writes a board for trying the tool: SYSMSG.DAT, its SYSMSG.IDX and a
// FIDONET.NA.
//
//   make_board demo FOLDER          the small demo board bundled in demo/
//   make_board big FOLDER AREAS LINES
//                                   AREAS area records and a list of LINES
//                                   lines, for the benchmark
//
// Records are built field by field; bytes the tool does not own get a
// pattern, so that a run that disturbs them shows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "export/index_entry.h"
#include "record/area_record.h"

namespace {

struct Area {
  const char* tag;
  const char* base_path;
  uint8_t area_attributes;
  uint8_t extra_attributes;
  const char* description;
  uint8_t read_level;
};

AreaRecord make_area(const Area& a, uint16_t number) {
  AreaRecord r;
  for (size_t i = 0; i < kRecordSize; ++i) {
    r.bytes[i] = uint8_t((i * 7 + number) & 0x3F);
  }
  put_text(&r, kDescription, a.description, 69);
  put_u16(&r, kAreaNumber, number);
  put_text(&r, kBasePath, a.base_path, 39);
  put_text(&r, kOrigin, "", 55);
  put_u8(&r, kAreaAttributes, a.area_attributes);
  put_text(&r, kTag, a.tag, 34);
  put_u8(&r, kReadLevel, a.read_level);
  put_u8(&r, kWriteLevel, 0);
  put_u16(&r, kMaxMessages, 0);
  put_u16(&r, kMaxAge, 0);
  put_u8(&r, kExtraAttributes, a.extra_attributes);
  put_text(&r, kQwkTag, "", 12);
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
  const Area kAreas[] = {
      {"", "MSG\\NET\\", 0x02, 0x00, "Netmail", 0xB0},
      {"", "MSG\\SYSOP\\", 0x00, 0x02, "SysOp's personal mail", 0xB0},
      {"FIDOSOFT.NEWS", "MSG\\FSNEWS", 0x41, 0x00, "", 0},
      {"HOLYSMOKE", "MSG\\HOLY", 0x01, 0x00, "", 0},
      {"bbs_ads", "MSG\\BBSADS", 0x41, 0x00, "", 0},
      {"ANSI_ART", "MSG\\ANSIART", 0x01, 0x00, "Our own art area", 0x30},
      {"MONKEY_BUS", "MSG\\MONKEY", 0x00, 0x00, "", 0},
      {"LOCAL.CHAT", "MSG\\LOCAL", 0x00, 0x00, "Local chat", 0},
  };
  std::string dat;
  uint16_t number = 1;
  for (const Area& a : kAreas) {
    AreaRecord r = make_area(a, number++);
    dat.append(reinterpret_cast<const char*>(r.bytes), kRecordSize);
  }
  const char kList[] =
      "FIDOSOFT.NEWS FidoNet software news\r\n"
      "HOLYSMOKE\tSmokers and those who put up with them\r\n"
      "BBS_ADS      Adverts for boards\r\n"
      "ANSI_ART     ANSI and ASCII art\r\n"
      "HOLYSMOKE    A second line for the same tag is never used\r\n"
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
    Area a = {tag, "MSG\\AREA", 0x01, 0x00, "", 0};
    AreaRecord r = make_area(a, uint16_t(i + 1));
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
