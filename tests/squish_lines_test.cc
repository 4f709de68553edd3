/*
 * Single area records are turned into the lines that append_squish_lines writes for them, and the
 * exact text is compared. Each row of the table describes a record by its fields, make_record
 * builds it, and lines_of splits the appended text while checking its line ends. The number of
 * lines must also agree with squish_kinds, so the two functions cannot drift apart.
 */
#include "export/squish_lines.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_util.h"

namespace {

// The lines appended for a record, each checked for its CR LF and kept
// without it.
std::vector<std::string> lines_of(const AreaRecord& record) {
  std::string text;
  append_squish_lines(record, &text);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the last line ends";
    EXPECT_EQ(text[end - 1], '\r') << "a CR LF line end";
    lines.push_back(text.substr(at, end - 1 - at));
    at = end + 1;
  }
  SquishKinds kinds = squish_kinds(record);
  // A record marked both echo and net counts two here, and one that gives no line must count none.
  EXPECT_EQ(lines.size(), size_t(kinds.echo + kinds.net + kinds.local));
  return lines;
}

TEST(SquishLines, OneTableOfRecords) {
  struct Case {
    const char* name;
    RecordSpec fields;
    std::vector<std::string> lines;
  };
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
  // No field is set and the filling is off, which makes this the record of zero bytes in the
  // table.
  RecordSpec zero;
  zero.fill_unused = false;
  // Attribute bits 0x01 and 0x02 ask for an echo and a net line, neither of them for a local one,
  // and 0x40 adds -$; without it the line ends in a blank. Thus 0xBC, with none of the three, is
  // local. The number is shown as signed 16 bits: 40000 - 65536 = -25536.
  Case cases[] = {
      {"echo with -$",
       fields("fidonet.ecu", "d:\\msg\\ecu", 0x41),
       {"EchoArea FIDONET.ECU D:\\MSG\\ECU -$"}},
      {"echo",
       fields("fidonet.ecu", "d:\\msg\\ecu", 0x01),
       {"EchoArea FIDONET.ECU D:\\MSG\\ECU "}},
      {"empty tag",
       fields("", "d:\\msg\\local", 0x00, 0, 7),
       {"LocalArea Area_7 D:\\MSG\\LOCAL "}},
      {"area number above 32767",
       fields("", "p", 0x02, 0, 40000),
       {"NetArea Area_-25536 P "}},
      {"left out", fields("fidonet.ecu", "d:\\msg\\ecu", 0xFF, 0x02), {}},
      {"local",
       fields("LOCAL", "msg/local", 0xBC, 0xFD),
       {"LocalArea LOCAL MSG/LOCAL "}},
      // The tosser rejects a line without a path on every start.
      {"all zero bytes: no path, no line", zero, {}},
      {"Hudson area: no path, no line", fields("GENERAL", "", 0x01, 0, 3), {}},
      {"echo and net",
       fields("both", "x", 0x43),
       {"EchoArea BOTH X -$", "NetArea BOTH X -$"}},
      {"only a to z upper-cased",
       fields("t\xe9g", "p\xe0th", 0x01),
       {"EchoArea T\xe9G P\xe0TH "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_of(make_record(c.fields)), c.lines) << c.name;
  }
  // A base path with no NUL in its 40 bytes is read as those 40.
  AreaRecord r = make_record(fields("T", "", 0x01));
  // The whole field is filled, so a reader that looked for a NUL without a bound would run on into
  // the bytes after it.
  std::memset(r.bytes + kBasePath.offset, 'p', kBasePath.width);
  EXPECT_EQ(lines_of(r), std::vector<std::string>{"EchoArea T " +
                                                  std::string(40, 'P') + " "});
}

}  // namespace
