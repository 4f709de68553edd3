// The Squish area list: the lines each record gets, which lines an existing
// list may hold, and what the preview says a list holds.
#include <gtest/gtest.h>

#include <cstring>

#include "base/owned_fields.h"
#include "export/squish_list.h"
#include "test_util.h"

namespace {

// The lines appended for a record, each checked for its CR LF and kept
// without it.
std::vector<std::string> lines_of(const AreaRecord& record) {
  std::string text;
  append_squish_lines(record.bytes, &text);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the last line ends";
    EXPECT_EQ(text[end - 1], '\r') << "a CR LF line end";
    // `end` is at the LF and `end - 1` at the CR, so the length leaves out both: for "A B\r\n"
    // from 0, `end` is 4 and three characters are kept.
    lines.push_back(text.substr(at, end - 1 - at));
    at = end + 1;
  }
  // What the preview says of them agrees with the lines' first words.
  int counts[3] = {0, 0, 0};
  // rfind() from position 0 can match only at the very start of the line, so a keyword further on
  // is not counted. Each comparison adds 0 or 1.
  for (const std::string& line : lines) {
    counts[0] += line.rfind("EchoArea ", 0) == 0;
    counts[1] += line.rfind("NetArea ", 0) == 0;
    counts[2] += line.rfind("LocalArea ", 0) == 0;
  }
  // The three prefixes exclude each other, so a line adds at most one to the sum. The sum equals
  // the number of lines only if every line begins with a keyword and one blank.
  EXPECT_EQ(counts[0] + counts[1] + counts[2], int(lines.size()));
  // This holds for a record that gets no line as well: the empty text must be described with three
  // zeros.
  EXPECT_EQ(describe_squish_list(text),
            std::to_string(counts[0]) + " EchoArea, " +
                std::to_string(counts[1]) + " NetArea and " +
                std::to_string(counts[2]) + " LocalArea lines");
  return lines;
}

TEST(SquishLines, OneTableOfRecords) {
  struct Case {
    const char* name;
    RecordFields fields;
    std::vector<std::string> lines;
  };
  // Area attributes must be given in each case, while the extra attributes and the area number
  // default to 0. Fields not named here keep the defaults of RecordFields.
  auto fields = [](const char* tag, const char* path, uint8_t area,
                   uint8_t extra = 0, uint16_t number = 0) {
    RecordFields s;
    s.tag = tag;
    s.base_path = path;
    s.area_attributes = area;
    s.extra_attributes = extra;
    s.area_number = number;
    return s;
  };
  // The other records leave fill_unused at its default; this one turns it off so that the bytes
  // outside the named fields are zero too.
  RecordFields zero;
  zero.fill_unused = false;
  // The expected lines show how the attribute bits act: 0x01 gives an EchoArea line, 0x02 a
  // NetArea line, neither of them a LocalArea line, and 0x40 adds "-$". So 0x43 gives two lines,
  // both with "-$", and 0xBC, which has none of the three bits, gives a plain local line. Extra
  // attribute 0x02 suppresses the record even with 0xFF, while 0xFD, every bit but that one, does
  // not. The area number is printed as a signed 16-bit value: 40000 - 65536 = -25536.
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
  // Overwrites the whole field, terminator included, so only the field's width can end the path. A
  // reader that looked for a NUL alone would run on into the bytes behind it.
  std::memset(r.bytes + kBasePath.offset, 'p', kBasePath.width);
  EXPECT_EQ(lines_of(r), std::vector<std::string>{"EchoArea T " +
                                                  std::string(40, 'P') + " "});
}

// The run writes its area lists through the table of formats.
TEST(AreaListFormats, TheSquishListIsTheFirstRow) {
  ASSERT_GE(kAreaListFormatCount, 1u);
  EXPECT_EQ(kAreaListFormats[0], &kSquishFormat);
  EXPECT_EQ(kAreaListFormats[0]->is_list_line, &is_squish_line);
  EXPECT_EQ(kAreaListFormats[0]->describe, &describe_squish_list);
  EXPECT_STREQ(kAreaListFormats[0]->option.option, "-s");
}

// A list whose row says its lines take no field the run sets is not made
// again after the pass, but kept as made before the prompt from the
// records as they were: whatever the rules write into those fields, the
// list must come out the same, or the tosser would be handed a list of the
// records as they were.
TEST(AreaListFormats, ARowTellsWhetherItsLinesTakeTheFieldsTheRunSets) {
  class NoDisk : public ListDisk {
   public:
    std::string board_folder() const override { return "/srv/lora"; }
    std::optional<std::vector<std::string>> names_in(
        const std::string&) const override {
      return std::nullopt;
    }
    std::optional<std::string> read(const std::string&) const override {
      return std::nullopt;
    }
    bool names_in_any_case() const override { return false; }
  };
  auto show = [](std::string_view text) { return std::string(text); };
  RecordFields fields;
  fields.tag = "FIDO.ECU";
  fields.description = "The ECU echo";
  fields.origin = "A board";
  fields.qwk_tag = "ECU";
  fields.base_path = "MSG\\ECU";
  fields.area_number = 7;
  fields.area_attributes = 0x41;  // an echo area in a Squish base
  fields.read_level = 3;
  fields.write_level = 4;
  fields.max_messages = 200;
  fields.max_age = 30;
  const AreaRecord as_read = make_record(fields);
  // The record with every field the run sets changed, each in turn.
  std::vector<std::pair<std::string, AreaRecord>> changed;
  for (const OwnedField& f : kOwnedFields) {
    if (f.kind == ValueKind::kFlags) {
      continue;  // its bits alone, below: the rest of the byte is not its
    }
    AreaRecord r = as_read;
    for (size_t i = f.field.offset; i < f.field.end(); ++i) {
      r.bytes[i] = uint8_t('Q' + i % 5);
    }
    r.bytes[f.field.end() - 1] = 0;
    changed.emplace_back(f.name, r);
  }
  for (const FlagBit& b : kFlagBits) {
    AreaRecord r = as_read;
    r.bytes[b.byte.offset] ^= b.mask;
    changed.emplace_back(std::string("flag ") + b.letter, r);
  }
  auto made = [&](const AreaListFormat& format, const AreaRecord& record) {
    std::unique_ptr<ListAreas> areas = format.take_areas({});
    areas->add(record.bytes);
    return areas->make(std::nullopt, "LIST", show, NoDisk()).bytes;
  };
  for (size_t k = 0; k < kAreaListFormatCount; ++k) {
    const AreaListFormat& format = *kAreaListFormats[k];
    std::string before = made(format, as_read);
    EXPECT_FALSE(before.empty()) << format.option.option;
    size_t differing = 0;
    for (const auto& [what, record] : changed) {
      bool same = made(format, record) == before;
      differing += !same;
      if (!format.lines_take_owned_fields) {
        EXPECT_TRUE(same) << format.option.option << ": " << what;
      }
    }
    // A row that says its lines take them has lines that show some.
    if (format.lines_take_owned_fields) {
      EXPECT_GT(differing, 0u) << format.option.option;
    }
  }
}

// An existing list may hold area lines, comments, blank lines and the
// tosser's own lines (the tosser's whole configuration, which used to be
// refused); anything else, as another tosser's configuration, is refused.
TEST(SquishLines, WhichLinesAnExistingListMayHold) {
  struct Case {
    std::string line;  // names the case
    bool allowed;
  } cases[] = {
      {"EchoArea FIDONET.ECU D:\\MSG\\ECU -$", true},
      {"NetArea Area_1 MSG\\NET\\ ", true},
      {"LocalArea LOCAL MSG/LOCAL ", true},
      {"echoarea lower case", true},
      {"  \tEchoArea after blanks", true},
      {"EchoArea", true},
      {"", true},
      {"   \t", true},
      {"\x1a", true},
      {"EchoArea\tTAB PATH", true},
      {"; a comment", true},
      {"   \t; an indented comment", true},
      {";EchoArea", true},
      {"EchoArea LORA MSG\\LORA -$ ; with a comment", true},
      {"EchoArea;no blank before the comment", true},
      {"Echo;Area", false},
      {"Origin ; a comment after another word", true},
      {"Origin My board", true},
      {"ORIGIN in upper case", true},
      {"  address 1:2/3 ; after blanks", true},
      {"AreasBBS AREAS.BBS", true},
      {"BadArea BAD_MSGS MSG\\BAD\\", true},
      {"Include AREAS.CFG", true},
      {"KillInTransitFile", true},
      {"EchoAreas X Y", false},
      {"Echo Area X Y", false},
      {"-EchoArea X Y", false},
      {"Originate X", false},
      {"# a comment of another tosser's", false},
      {"NetmailArea NETMAIL /m/net", false},
      {"EchoAreaDefaults -b Squish", false},
      {"EchoArea A /m/a -b Squish", false},
      {"EchoArea A /m/a -b jam 1:2/3", false},
      {"EchoArea A /m/a -B MSG", false},
      {"LocalArea B /m/b -d \"Bee\"", false},
      {"EchoArea A /m/a -b", true},
      {"EchoArea A /m/a -bSquish", true},
      {"EchoArea A /m/a -d x", true},
      {std::string("Origin A\0B", 10), false},
      {std::string("\0", 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_squish_line(c.line), c.allowed) << "\"" << c.line << "\"";
  }
}

TEST(SquishLines, ThePreviewCountsEachKind) {
  // Counting follows the same first-word rule, so "NETAREA;x" is a NetArea line although nothing
  // but a comment follows it. A last line without a line end still counts. "Origin x" is passed
  // over here without an error, though is_squish_line() refuses such a line.
  struct Case {
    const char* name;
    std::string text;
    std::string said;
  } cases[] = {
      {"empty", "", "0 EchoArea, 0 NetArea and 0 LocalArea lines"},
      {"one of each", "EchoArea A P \r\nNetArea B P \r\nLocalArea C P \r\n",
       "1 EchoArea, 1 NetArea and 1 LocalArea lines"},
      {"the last line without its end", "EchoArea A P \r\nEchoArea B P ",
       "2 EchoArea, 0 NetArea and 0 LocalArea lines"},
      {"either case, before a comment",
       "echoarea A P\r\nNETAREA;x\r\n\tLocalArea C P ; c\r\n",
       "1 EchoArea, 1 NetArea and 1 LocalArea lines"},
      {"comments and commented-out lines count for nothing",
       "; EchoArea A P\r\n;NetArea B P\r\n\r\nOrigin x\r\n",
       "0 EchoArea, 0 NetArea and 0 LocalArea lines"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe_squish_list(c.text), c.said) << c.name;
  }
}

// The words of a line before its comment, the blanks before the comment,
// and the comment, as the tosser cuts the line.
TEST(SquishLines, SplitAtTheFirstSemicolon) {
  // The gap and the comment keep their exact bytes. "LocalArea L P \t; local ; still the comment "
  // is cut at its first semicolon: three words, the gap " \t", then everything from that semicolon
  // on, with the second semicolon and the trailing blank. Without a comment the gap holds the
  // blanks that end the line, and in a line of blanks alone it is the whole line.
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> words;
    std::string gap;
    std::string comment;
    // Set by the first word only, in either case; -1 when there is no word or the first one is no
    // area keyword, even if a later word is.
    int keyword;
  } cases[] = {
      {"area line with links",
       "EchoArea LORA MSG\\LORA -$ -p1:2/3 1:2/4",
       {"EchoArea", "LORA", "MSG\\LORA", "-$", "-p1:2/3", "1:2/4"},
       "",
       "",
       kSquishEcho},
      {"tabs and runs of blanks",
       " \tnetarea\t\tNET   MSG\\NET\\  ",
       {"netarea", "NET", "MSG\\NET\\"},
       "  ",
       "",
       kSquishNet},
      {"a comment after the words, its blanks apart",
       "LocalArea L P \t; local ; still the comment ",
       {"LocalArea", "L", "P"},
       " \t",
       "; local ; still the comment ",
       kSquishLocal},
      {"no blank before the comment",
       "EchoArea A P;c",
       {"EchoArea", "A", "P"},
       "",
       ";c",
       kSquishEcho},
      {"only a comment", "  ; EchoArea X Y", {}, "  ", "; EchoArea X Y", -1},
      {"blank", " \t ", {}, " \t ", "", -1},
      {"another word first",
       "Origin My board",
       {"Origin", "My", "board"},
       "",
       "",
       -1},
      {"a keyword only as a later word",
       "AreasBBS EchoArea",
       {"AreasBBS", "EchoArea"},
       "",
       "",
       -1},
  };
  for (const Case& c : cases) {
    SquishLineParts parts = split_squish_line(c.line);
    // Copies the words into strings so that both sides of the comparison have one type; a
    // differing count of words fails as well.
    EXPECT_EQ(std::vector<std::string>(parts.words.begin(), parts.words.end()),
              c.words)
        << c.name;
    EXPECT_EQ(parts.gap, c.gap) << c.name;
    EXPECT_EQ(parts.comment, c.comment) << c.name;
    EXPECT_EQ(parts.keyword, c.keyword) << c.name;
  }
}

}  // namespace
