// The fidoconfig file: boards written as a new file and over old files,
// each result read back by a reader of the format of the test's own, as
// the tossers' library reads it (EchoAreaDefaults, CommentChar, a TAB
// before the comment character, CR LF, the line expansion of [name] and
// backquotes), and the texts, drives and refusals one table each.
#include "export/fidoconfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "area_record.h"
#include "base/text.h"

namespace {

// ---- Reading the format back -------------------------------------------

// An area line as the tossers take it.
struct ReadArea {
  // Filled by read_back() from one area line. The tests compare it exactly, so a change in the
  // keyword's case shows.
  std::string keyword;  // as written
  std::string tag;
  std::string path;
  std::string base;  // -b's value, or EchoAreaDefaults'
  // number_read() gives the number in decimal whatever its base on the line, so it can be compared
  // with std::to_string() of the record's value.
  std::string days;  // -p's, as written
  std::string messages;
  std::string description;  // -d's, quotes gone, blanks joined
  bool has_description = false;
  // Links, and switches the reader takes no value for, end up here word by word: "-g A" gives two
  // entries, "-g" and "A". The update test compares the whole list to show that nothing an
  // operator wrote was dropped or moved.
  std::vector<std::string> others;  // the other words, in their order
  long line = 0;
};

// Faults are collected rather than stopping the reading, so one failing test can show all that is
// wrong with a file. A line may add the same fault twice, as read_back() splits it more than once.
struct ReadFile {
  std::vector<ReadArea> areas;
  std::vector<std::string> faults;  // what would make a tosser refuse it
  std::vector<std::string> includes;
};

bool blank(char c) { return c == ' ' || c == '\t'; }

// The line with its comment cut: the comment character first on the line
// (after blanks), or with a blank or TAB before and a blank, TAB or the
// end after.
std::string without_comment(const std::string& line, char cc) {
  // On a line of blanks this is npos, which no index in the loop equals.
  size_t first = line.find_first_not_of(" \t");
  for (size_t i = 0; i < line.size(); ++i) {
    // Quotes give no shelter: in -d "one # two" the '#' stands between blanks and cuts the line
    // inside the description. A writer must therefore escape it as "[#]", where the character
    // before it is '[' and not a blank.
    if (line[i] == cc &&
        (i == first || (i > 0 && blank(line[i - 1]) &&
                        (i + 1 == line.size() || blank(line[i + 1]))))) {
      return line.substr(0, i);
    }
  }
  return line;
}

// [name] replaced by the variable (none is set here: by nothing, a fault)
// or, for "[[]", "[`]" and the comment character's, by that character; a
// bare backquote would run a shell command.
std::string expanded(const std::string& text, char cc, ReadFile* file) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') {
      file->faults.push_back("a backquote in: " + text);
    } else if (text[i] == '[') {
      // The search starts after the opening bracket, so "[[]" closes at its third character and
      // the name is "[". With no ']' the count passed to substr is far too large and is cut to the
      // rest of the text, which then serves the fault message.
      size_t close = text.find(']', i + 1);
      std::string name = text.substr(i + 1, close - i - 1);
      if (close == std::string::npos ||
          (name != "[" && name != "`" && name != std::string(1, cc))) {
        file->faults.push_back("a variable [" + name + "] in: " + text);
        // Stopping here keeps npos out of the loop index below.
        if (close == std::string::npos) {
          break;
        }
      } else {
        out += name;
      }
      // Goes on after the bracket, so the backquote in "[`]" never reaches the test for a bare
      // one.
      i = close;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The words of a line, a quoted text one word with its blanks joined.
std::vector<std::string> words_of(const std::string& text, ReadFile* file) {
  std::vector<std::string> plain;
  std::string word;
  // The added blank ends the last word, which would otherwise never be pushed.
  for (char c : text + " ") {
    if (blank(c)) {
      if (!word.empty()) {
        plain.push_back(word);
      }
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<std::string> words;
  for (size_t i = 0; i < plain.size(); ++i) {
    // A word in `plain` is never empty, so its first character can be read. A quote counts only at
    // a word's start; one further in stays an ordinary character.
    if (plain[i][0] != '"') {
      words.push_back(plain[i]);
      continue;
    }
    std::string quoted = plain[i];
    // A lone '"' both begins and ends with a quote, so the size test keeps it open. The words
    // "The, LORA and echo" (the first with a quote before it, the last with one after) become one
    // word, joined by single blanks.
    while ((quoted.size() < 2 || quoted.back() != '"') &&
           i + 1 < plain.size()) {
      quoted += " " + plain[++i];
    }
    if (quoted.size() < 2 || quoted.back() != '"') {
      file->faults.push_back("an open quote in: " + text);
    }
    // An unclosed quote is still pushed, having swallowed the rest of the line, so the reading can
    // go on after the fault.
    words.push_back(quoted);
  }
  return words;
}

// Two characters are needed, or a lone quote would count as its own pair. The word "" gives an
// empty text, which take_options() still records as a description that is present.
std::string unquoted(const std::string& word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    return word.substr(1, word.size() - 2);
  }
  return word;
}

// The number as read with base 0 (a leading zero is octal), as text.
std::string number_read(const std::string& word, ReadFile* file) {
  char* end = nullptr;
  // With base 0, "14" is 14 but "014" is 12 and "0x14" is 20. A number written with leading zeros
  // would thus differ from the record's and fail the comparison.
  long n = std::strtol(word.c_str(), &end, 0);
  if (word.empty() || *end != 0) {
    file->faults.push_back("not a number: " + word);
  }
  return std::to_string(n);
}

// The options of `words` from `at` on into `area`; the rest into others.
void take_options(const std::vector<std::string>& words, size_t at,
                  ReadArea* area, ReadFile* file) {
  // Options are matched in any case, and a repeated one overwrites the earlier value, so the last
  // -b on a line counts. Values already in `area`, such as the defaults, stay where the line names
  // no option of its own.
  for (size_t i = at; i < words.size(); ++i) {
    std::string option = upper_cased(words[i]);
    bool valued =
        option == "-B" || option == "-P" || option == "-$M" || option == "-D";
    if (!valued) {
      area->others.push_back(words[i]);
      continue;
    }
    if (i + 1 == words.size()) {
      file->faults.push_back(words[i] + " without its value");
      break;
    }
    // Advancing the index uses up the value, so one that begins with '-' is not taken as an option
    // in turn.
    const std::string& value = words[++i];
    if (option == "-B") {
      area->base = value;
    } else if (option == "-P") {
      area->days = number_read(value, file);
    } else if (option == "-$M") {
      area->messages = number_read(value, file);
    } else {
      area->description = unquoted(value);
      area->has_description = true;
    }
  }
}

// Goes line by line, carrying the comment character and the defaults forward; both act only on the
// lines after the one that sets them. Each line has its comment cut, its brackets expanded, its
// words split and then its keyword looked at. Included files are named in the result but not
// opened.
ReadFile read_back(const std::string& bytes) {
  ReadFile file;
  char cc = '#';
  ReadArea defaults;
  std::map<std::string, long> tags;  // upper-cased, to its line
  long number = 0;
  // No step in the loop head: `at` is moved past the line's end before any `continue` can be met,
  // so every path makes progress.
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    std::string line =
        bytes.substr(at, end == std::string::npos ? end : end - at);
    at = end == std::string::npos ? bytes.size() : end + 1;
    ++number;
    // Takes off one CR only. A line ending in two of them, or with one in its middle, is reported
    // by the next check.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.find('\r') != std::string::npos) {
      file.faults.push_back("a CR inside line " + std::to_string(number));
    }
    // The comment goes before the brackets are expanded. The other way round, "a [#] b" would
    // first become "a # b" and then lose its end.
    std::string text = without_comment(line, cc);
    std::vector<std::string> raw = words_of(text, &file);
    if (!raw.empty() && upper_cased(raw[0]) == "COMMENTCHAR") {
      // Split again from the uncut line, because naming the current comment character makes it
      // look like a comment: in "CommentChar #" the '#' has a blank before it and the line's end
      // after it. A line without a value leaves the character as it was.
      std::vector<std::string> all = words_of(line, &file);
      cc = all.size() > 1 ? all[1][0] : cc;
      continue;
    }
    std::vector<std::string> words = words_of(expanded(text, cc, &file), &file);
    // A last word that is a lone backslash would join the next line to this one. The reader does
    // not follow such a line but reports it.
    if (!words.empty() && words.back() == "\\") {
      file.faults.push_back("a continued line " + std::to_string(number));
    }
    if (words.empty()) {
      continue;
    }
    std::string keyword = upper_cased(words[0]);
    if (keyword == "ECHOAREADEFAULTS") {
      // Adds to the defaults gathered so far, so a second defaults line replaces just the options
      // it names.
      take_options(words, 1, &defaults, &file);
      continue;
    }
    if (keyword == "INCLUDE" && words.size() > 1) {
      file.includes.push_back(words[1]);
      continue;
    }
    if (keyword != "ECHOAREA" && keyword != "NETMAILAREA" &&
        keyword != "LOCALAREA") {
      continue;  // BadArea, DupeArea and the main configuration's lines
    }
    // Starts as a copy of the defaults in force at this line, which the line's own options then
    // overwrite. An option the writer left out therefore shows up as the default's value instead
    // of passing unnoticed.
    ReadArea area = defaults;
    // The other words of the defaults line are dropped, so `others` holds what this line itself
    // says.
    area.others.clear();
    area.keyword = words[0];
    area.line = number;
    if (words.size() < 3) {
      file.faults.push_back("an area line without a path: " + line);
      continue;
    }
    area.tag = words[1];
    area.path = words[2];
    // The shape a path needs here is a '/' somewhere in it, or the word Passthrough in any case. A
    // DOS path copied unchanged, such as D:\MSG\X, is caught by this.
    if (upper_cased(area.path) != "PASSTHROUGH" &&
        area.path.find('/') == std::string::npos) {
      file.faults.push_back("a path without '/': " + area.path);
    }
    take_options(words, 3, &area, &file);
    // A repeated tag is a fault, whatever its case, but its area is kept all the same. The message
    // has the tag as the later line spells it, which the update test relies on for "tag LORA
    // twice".
    if (!tags.emplace(upper_cased(area.tag), number).second) {
      file.faults.push_back("tag " + area.tag + " twice");
    }
    file.areas.push_back(area);
  }
  return file;
}

// Gives the first line with the tag, so for a repeated tag the tests look at the earlier one. The
// pointer leads into `file` and lasts no longer than its list stays unchanged.
const ReadArea* area_tagged(const ReadFile& file, const std::string& tag) {
  for (const ReadArea& a : file.areas) {
    if (upper_cased(a.tag) == upper_cased(tag)) {
      return &a;
    }
  }
  return nullptr;
}

// ---- The boards ------------------------------------------------------------

AreaRecord record(const char* tag, const char* path, uint8_t attributes,
                  uint16_t number, const std::string& description = "",
                  uint16_t days = 0, uint16_t messages = 0, uint8_t extra = 0) {
  // Zeroed first, so fields not put below are zero and a case need give only what it is about.
  AreaRecord r{};
  put_text(&r, kTag, tag);
  put_text(&r, kBasePath, path);
  // Going by the lines expected below: 0x01 gives an EchoArea, 0x02 a NetmailArea, both together
  // an EchoArea with a note, and neither a LocalArea. 0x40 makes the base Squish and its absence
  // Msg, so 0x41 is an echo area in a Squish base.
  put_u8(&r, kAreaAttributes, attributes);
  put_u16(&r, kAreaNumber, number);
  put_text(&r, kDescription, description);
  put_u16(&r, kMaxAge, days);
  put_u16(&r, kMaxMessages, messages);
  put_u8(&r, kExtraAttributes, extra);
  return r;
}

// The disk of the tosser's system, folder by folder.
const std::map<std::string, std::vector<std::string>> kDisk = {
    {"/srv/lora/d", {"MSG", "LORA"}},
    {"/srv/lora/d/MSG", {"lora.sqd", "lora.sqi", "Net", "news.SQD", "echo"}},
    {"/srv/lora/d/MSG/Net", {"1.msg", "2.msg"}},
    {"/srv/lora/d/MSG/echo", {"1.MSG"}},
    {"/srv/lora/c/BBS", {"sysmsg.dat", "local"}},
};

const std::map<std::string, std::string> kIncludes = {
    {"/etc/fido/links.fc",
     "# areas of the uplink\nEchoArea UPLINK.ONLY /var/spool/fido/up -b "
     "Squish 2:5020/1\nEchoArea FROM.INCLUDE /var/spool/fido/inc -b Msg\n"},
};

// A value is returned, so only EXPECT_ checks can be used here; the ASSERT_ ones need a void
// function.
FidoSetup setup() {
  FidoSetup s;
  std::vector<FidoDrive> drives;
  EXPECT_EQ(add_fido_drive("D=/srv/lora/d", &drives), "");
  // Written with a colon, in lower case and with a slash at the end, unlike D above. The folder is
  // not in kDisk, so paths on E: keep the case in which the record has them.
  EXPECT_EQ(add_fido_drive("e:=/srv/lora/e/", &drives), "");
  s.drives = drives;
  s.board_folder = "/srv/lora/c/BBS";
  s.disk.names_in =
      [](const std::string& folder) -> std::optional<std::vector<std::string>> {
    auto it = kDisk.find(folder);
    // A folder that is not there is told apart from one that is there but empty.
    if (it == kDisk.end()) {
      return std::nullopt;
    }
    return it->second;
  };
  s.disk.include = [](const std::string& name) -> std::optional<std::string> {
    auto it = kIncludes.find(name);
    if (it == kIncludes.end()) {
      return std::nullopt;
    }
    return it->second;
  };
  return s;
}

// Keeps the board's order and leaves no record out, so index i is the same area in both lists.
std::vector<FidoArea> areas_of(const std::vector<AreaRecord>& board) {
  std::vector<FidoArea> areas;
  for (const AreaRecord& r : board) {
    areas.push_back(fido_area(r.bytes));
  }
  return areas;
}

// A record's description as the tossers may read it back: control bytes
// as blanks, '"' as '\'', runs of blanks as one.
std::string description_read(std::string_view description) {
  std::string out;
  for (char c : description) {
    // The cast matters for 8-bit bytes: where char is signed, 0x82 is negative and would pass for
    // a control byte.
    c = uint8_t(c) < 0x20 ? ' ' : c == '"' ? '\'' : c;
    // A blank is taken only after something that is not one, which drops leading blanks and
    // shortens runs: " a", two TABs, "b", CR LF and "c" give "a b c". One blank at most can be
    // left at the end, so a single pop_back() is enough.
    if (c != ' ' || (!out.empty() && out.back() != ' ')) {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// What a record's line must read back as; no keyword for no line, an
// empty one when its tag's line is another record's.
struct Want {
  // A null pointer and an empty text mean different things, so the null test must come before the
  // text is looked at.
  const char* keyword;
  // The tag to look for on the line, which need not be the record's: record 2 without a tag is
  // expected as "Area_2". For "BAD TAG" it is "BAD", since a line written with that tag would be
  // split at the blank.
  const char* tag;
  const char* path;
  const char* base;
};

bool has_note(const FidoUpdate& u, FidoNoteKind kind) {
  for (const FidoNote& n : u.notes) {
    if (n.kind == kind) {
      return true;
    }
  }
  return false;
}

// Doubles as the text searched by the tests of the wording and as the explanation printed when a
// check on the notes fails.
std::string notes_text(const FidoUpdate& u) {
  std::string text;
  for (const FidoNote& n : u.notes) {
    text += fido_note_text(n, "AREAS.FC", &shown) + "\n";
  }
  return text;
}

// Every record's line read back as its record says, or its absence.
void expect_read_back(const char* name, const std::vector<AreaRecord>& board,
                      const std::vector<Want>& want, const FidoUpdate& u) {
  ReadFile file = read_back(u.bytes);
  // Any fault fails the case, so boards passed here must give a file the reader has no complaint
  // about.
  for (const std::string& fault : file.faults) {
    ADD_FAILURE() << name << ": " << fault << "\n" << u.bytes;
  }
  // Guards the indexing of `want` below. A failed ASSERT_ leaves this helper but not the test that
  // called it, so the remaining cases still run.
  ASSERT_EQ(board.size(), want.size()) << name;
  for (size_t i = 0; i < board.size(); ++i) {
    FidoArea area = fido_area(board[i].bytes);
    const ReadArea* read = area_tagged(file, want[i].tag);
    if (want[i].keyword == nullptr) {
      EXPECT_EQ(read, nullptr) << name << ": record " << i << " gets no line";
      continue;
    }
    if (*want[i].keyword == 0) {
      EXPECT_NE(read, nullptr) << name << ": record " << i << "'s tag";
      continue;
    }
    ASSERT_NE(read, nullptr) << name << ": record " << i << "\n" << u.bytes;
    EXPECT_EQ(read->keyword, want[i].keyword) << name << ": " << want[i].tag;
    EXPECT_EQ(read->path, want[i].path) << name << ": " << want[i].tag;
    EXPECT_TRUE(equal_ignoring_case(read->base, want[i].base))
        << name << ": " << want[i].tag << " -b " << read->base;
    // Limits and description come from the record itself, so Want has no fields for them. They are
    // expected even when zero or empty, as a missing option would let a default through.
    EXPECT_EQ(read->days, std::to_string(area.max_age)) << name;
    EXPECT_EQ(read->messages, std::to_string(area.max_messages)) << name;
    EXPECT_TRUE(read->has_description) << name << ": " << want[i].tag;
    EXPECT_EQ(read->description, description_read(area.description))
        << name << ": " << want[i].tag;
  }
}

// The defaults that a line without its own options would take: each one
// differs from what every record below holds.
const char* const kDefaults =
    "EchoAreaDefaults -b Jam -p 99 -$m 999 -d \"from the defaults\"\n";

// Runs each board three times: as a new file, under a defaults line, and over its own output. The
// first shows what is written, the second that no option is left to the defaults, and the third
// that the tool recognises its own lines.
TEST(FidoconfigBoards, EveryLineReadsBackAsItsRecord) {
  struct Case {
    const char* name;
    std::vector<AreaRecord> board;
    // One entry for each record, in the same order.
    std::vector<Want> want;
    // Kinds that must be among the notes. Others are not refused, so an empty list checks nothing.
    std::vector<FidoNoteKind> notes;
  };
  // LORA is typed in upper case but read back as "lora", the name kDisk has for its files; NEWS
  // becomes "news" and earns a note because its file there is news.SQD. The literal with \x81 is
  // split before "ber" since a hex escape takes all the hex digits that follow, and b and e are
  // such digits.
  const Case cases[] = {
      {"the three kinds, both storages",
       {record("LORA", "D:\\MSG\\LORA", 0x41, 1, "The LORA echo", 14, 200),
        record("", "d:\\msg\\net\\", 0x02, 2, "Netmail"),
        record("SYSOP.LOCAL", "local\\sysop", 0x40, 3, "Local", 30, 500),
        record("NEWS", "D:\\MSG\\NEWS", 0x41, 4, "News", 32767, 32767)},
       {{"EchoArea", "LORA", "/srv/lora/d/MSG/lora", "Squish"},
        {"NetmailArea", "Area_2", "/srv/lora/d/MSG/Net/", "Msg"},
        {"LocalArea", "SYSOP.LOCAL", "/srv/lora/c/BBS/local/sysop", "Squish"},
        {"EchoArea", "NEWS", "/srv/lora/d/MSG/news", "Squish"}},
       {FidoNoteKind::kOtherCase}},
      {"a record with both kinds",
       {record("BOTH", "E:\\MSG\\BOTH\\", 0x03, 7, "Both")},
       {{"EchoArea", "BOTH", "/srv/lora/e/MSG/BOTH/", "Msg"}},
       {FidoNoteKind::kBothKinds}},
      {"texts with quotes, brackets, backquotes, comments and 8-bit bytes",
       {record("QUOTE", "D:\\MSG\\Q", 0x01, 1, "say \"hi\" [now]"),
        record("[BRACKET]", "D:\\MSG\\B", 0x01, 2, "`date` and `id`"),
        record("HASH", "D:\\MSG\\H", 0x01, 3, "one # two #three # "),
        record("TABS", "D:\\MSG\\T", 0x01, 4, "a\tb\r\nc   d"),
        record("CAF\x82", "D:\\MSG\\C", 0x01, 5,
               "Caf\x82 \x81"
               "ber \xe1")},
       {{"EchoArea", "QUOTE", "/srv/lora/d/MSG/Q/", "Msg"},
        {"EchoArea", "[BRACKET]", "/srv/lora/d/MSG/B/", "Msg"},
        {"EchoArea", "HASH", "/srv/lora/d/MSG/H/", "Msg"},
        {"EchoArea", "TABS", "/srv/lora/d/MSG/T/", "Msg"},
        {"EchoArea", "CAF\x82", "/srv/lora/d/MSG/C/", "Msg"}},
       {FidoNoteKind::kControls}},
      {"a shared tag, the first area's line",
       {record("SHARED", "D:\\MSG\\ONE", 0x01, 1, "first"),
        record("shared", "D:\\MSG\\TWO", 0x41, 2, "second")},
       {{"EchoArea", "SHARED", "/srv/lora/d/MSG/ONE/", "Msg"},
        {"", "SHARED", "", ""}},
       {FidoNoteKind::kSharedTag}},
      {"paths the tosser cannot read get no line",
       {record("REL", "D:MSG\\REL", 0x01, 1),
        record("ROOT", "\\MSG\\ROOT", 0x01, 2),
        record("UNC", "\\\\SERVER\\MSG", 0x01, 3),
        record("BAD TAG", "D:\\MSG\\X", 0x01, 4),
        record("OK", "D:\\MSG\\OK", 0x01, 5)},
       {{nullptr, "REL", "", ""},
        {nullptr, "ROOT", "", ""},
        {nullptr, "UNC", "", ""},
        {nullptr, "BAD", "", ""},
        {"EchoArea", "OK", "/srv/lora/d/MSG/OK/", "Msg"}},
       {FidoNoteKind::kDriveRelative, FidoNoteKind::kRootWithoutDrive,
        FidoNoteKind::kNetworkName, FidoNoteKind::kBadTag}},
      {"areas the board leaves out",
       {record("GONE", "D:\\MSG\\GONE", 0x01, 1, "", 0, 0, kExtraNoSquish),
        record("HUDSON", "", 0x01, 2)},
       {{nullptr, "GONE", "", ""}, {nullptr, "HUDSON", "", ""}},
       {}},
  };
  for (const Case& c : cases) {
    FidoSetup s = setup();
    std::vector<FidoArea> areas = areas_of(c.board);
    // With its drives all mapped, a board may go on to make_fidoconfig(). Relative, rootless and
    // network paths do not count as unmapped drives; they end in notes instead.
    EXPECT_EQ(fido_unmapped_drive(areas, s.drives, &shown), "") << c.name;
    FidoUpdate fresh = make_fidoconfig(std::nullopt, areas, s);
    expect_read_back(c.name, c.board, c.want, fresh);
    EXPECT_EQ(fresh.bytes.find('\r'), std::string::npos)
        << c.name << ": LF line ends for a new file";
    for (FidoNoteKind kind : c.notes) {
      EXPECT_TRUE(has_note(fresh, kind))
          << c.name << ": note " << int(kind) << "\n"
          << notes_text(fresh);
    }
    // The same lines under defaults that would fill any option missing.
    FidoUpdate under = make_fidoconfig(std::string(kDefaults), areas, s);
    // The line already in the file must stay first and unchanged, or the check after it would not
    // be run under the defaults at all.
    EXPECT_EQ(under.bytes.substr(0, std::string(kDefaults).size()), kDefaults)
        << c.name;
    expect_read_back(c.name, c.board, c.want, under);
    // A second run over its own file changes nothing.
    FidoUpdate again = make_fidoconfig(fresh.bytes, areas, s);
    // Comparing bytes shows that order, escapes and spacing are stable too; the counts below show
    // that lines left alike are not reported as changed.
    EXPECT_EQ(again.bytes, fresh.bytes) << c.name;
    EXPECT_EQ(again.counts.added + again.counts.updated, 0) << c.name;
  }
}

TEST(FidoconfigTexts, EscapedInOnePass) {
  struct Case {
    const char* name;
    const char* text;
    // The character in force where the text will be written. It is the only one escaped: with ';'
    // a '#' stays as it is.
    char comment;
    // Whether a blank comes right before the text on its line. It does for a tag, so "#TAG" is
    // escaped, but inside quotes the character before is the quote and "#1" is left alone.
    bool after_blank;
    const char* escaped;
    // Whether control bytes were turned into blanks. Changing '"' to '\'' does not set it.
    bool controls;
  };
  // One pass matters because the escapes contain brackets themselves: escaping '#' first and '['
  // afterwards would turn "#" into "[#]" and then into "[[]#]". The TAB case shows that a control
  // byte made into a blank counts as a blank for the '#' after it.
  const Case cases[] = {
      {"plain", "FidoNet news", '#', false, "FidoNet news", false},
      {"a quote", "say \"hi\"", '#', false, "say 'hi'", false},
      {"brackets", "[TAG] x[", '#', false, "[[]TAG] x[[]", false},
      {"backquotes", "`id`", '#', false, "[`]id[`]", false},
      {"a comment after a blank", "a # b #c d#", '#', false, "a [#] b [#]c d#",
       false},
      {"the comment at a word's start", "#TAG", '#', true, "[#]TAG", false},
      {"the comment in quotes' start", "#1", '#', false, "#1", false},
      {"another comment character", "a ; b # c", ';', false, "a [;] b # c",
       false},
      {"a TAB before the comment", "a\t#b", '#', false, "a [#]b", true},
      {"control bytes and runs of blanks", " a\t\tb\r\n c  ", '#', false,
       "a b c", true},
      {"8-bit bytes kept", "Caf\x82 \xe1", '#', false, "Caf\x82 \xe1", false},
  };
  for (const Case& c : cases) {
    // Reset for each case, so a flag set by an earlier text cannot carry over.
    bool controls = false;
    EXPECT_EQ(fido_escaped(c.text, c.comment, c.after_blank, &controls),
              c.escaped)
        << c.name;
    EXPECT_EQ(controls, c.controls) << c.name;
  }
}

TEST(FidoconfigDrives, TakenOrRefused) {
  struct Case {
    const char* name;
    std::vector<const char*> values;
    // Each value's result overwrites the one before, so an earlier refusal in the same list would
    // go unseen.
    const char* refusal;  // of the last value
    // Zero means that nothing may have been taken. A refused second folder leaves the first
    // mapping in place, so that case has both a refusal and a letter.
    char letter;          // of the first drive taken
    const char* folder;
  };
  // Letters are stored in upper case, backslashes become slashes and a slash at the end goes,
  // which makes "D=/srv/d" and "d:=/srv/d/" the same mapping. The root "C:/" keeps its slash, as
  // "C:" alone means the current folder of that drive on Windows.
  const Case cases[] = {
      {"a letter and a folder", {"D=/srv/lora/d"}, "", 'D', "/srv/lora/d"},
      {"with a colon, lower case, a trailing slash",
       {"d:=/srv/lora/d/"},
       "",
       'D',
       "/srv/lora/d"},
      {"a Windows folder", {"E=C:/fido"}, "", 'E', "C:/fido"},
      {"a Windows folder with backslashes",
       {"e=C:\\fido\\"},
       "",
       'E',
       "C:/fido"},
      {"a Windows drive's root", {"e=C:\\"}, "", 'E', "C:/"},
      {"the same folder twice", {"D=/srv/d", "d:=/srv/d/"}, "", 'D', "/srv/d"},
      {"a relative folder",
       {"D=srv/d"},
       "Drive (--drive) D: must be mapped to an absolute folder, not srv/d.",
       0,
       ""},
      {"one letter, two folders",
       {"D=/srv/d", "d=/srv/e"},
       "Drive (--drive) D: is given twice: /srv/d and /srv/e.",
       'D',
       "/srv/d"},
      {"no folder",
       {"D="},
       "Drive (--drive) takes a drive letter and a folder, as in --drive "
       "D=/srv/lora/d (not D=).",
       0,
       ""},
      {"no letter",
       {"/srv/d"},
       "Drive (--drive) takes a drive letter and a folder, as in --drive "
       "D=/srv/lora/d (not /srv/d).",
       0,
       ""},
  };
  for (const Case& c : cases) {
    std::vector<FidoDrive> drives;
    std::string refusal;
    for (const char* value : c.values) {
      refusal = add_fido_drive(value, &drives);
    }
    EXPECT_EQ(refusal, c.refusal) << c.name;
    if (c.letter == 0) {
      EXPECT_TRUE(drives.empty()) << c.name;
    } else {
      // Must hold before the first drive is read; it also shows that a mapping given twice is
      // stored once.
      ASSERT_EQ(drives.size(), 1u) << c.name;
      EXPECT_EQ(drives[0].letter, c.letter) << c.name;
      EXPECT_EQ(drives[0].folder, c.folder) << c.name;
    }
  }
}

TEST(FidoconfigDrives, AnUnmappedDriveIsRefused) {
  FidoSetup s = setup();
  // GONE comes before LORA and is on F: as well, yet the message must name LORA, because GONE is
  // left out of the lists. The message keeps the path as typed but gives the drive in upper case.
  std::vector<AreaRecord> board = {
      record("OK", "D:\\MSG\\OK", 0x01, 1),
      record("GONE", "F:\\MSG\\GONE", 0x01, 2, "", 0, 0, kExtraNoSquish),
      record("LORA", "f:\\MSG\\LORA", 0x01, 3),
  };
  EXPECT_EQ(fido_unmapped_drive(areas_of(board), s.drives, &shown),
            "Area LORA's path f:\\MSG\\LORA is on drive F:, which no --drive "
            "maps to a folder.");
  // Takes LORA away, so GONE is the one area left on the unmapped drive.
  board.pop_back();
  EXPECT_EQ(fido_unmapped_drive(areas_of(board), s.drives, &shown), "")
      << "an area left out of the lists needs no drive";
}

TEST(FidoconfigShape, ASquishListIsRefused) {
  struct Case {
    const char* name;
    const char* bytes;
    // The first line found, counted from 1; 0 when there is none.
    long line;
  };
  // Cases come close to each other on purpose. "d:msg/l" is refused but "C:/fido/l/" is not, and
  // "-$m500" is refused but "-$m 200" is not. What looks like a Squish word is passed over inside
  // a quoted description or a comment, and a ';' line is accepted once CommentChar has made it
  // one.
  const Case cases[] = {
      {"a fidoconfig file",
       "# areas\nEchoArea LORA /srv/d/lora -b Squish -$m 200 -p 14 2:5020/1 "
       "-d \"x -f y\"\nBadArea BAD /srv/bad\n",
       0},
      {"a ';' comment line", "EchoArea A /srv/a -b Msg\n ; comment\n", 2},
      {"a ';' line once CommentChar makes it a comment",
       "CommentChar ;\n; comment\n", 0},
      {"a DOS path", "EchoArea A /srv/a\nEchoArea B MSG\\B\n", 2},
      {"a drive letter", "LocalArea L d:msg/l\n", 1},
      {"fidoconfig's own Windows path", "LocalArea L C:/fido/l/ -b Msg\n", 0},
      {"-$ joined to a value", "EchoArea A /srv/a -$m500\n", 1},
      {"a bare -$", "EchoArea A /srv/a -$\n", 1},
      {"-p joined to an address", "EchoArea A /srv/a -p1:2/3\n", 1},
      {"-0", "EchoArea A /srv/a -0\n", 1},
      {"-f", "EchoArea A /srv/a -F\n", 1},
      {"a Squish NetArea line", "NetArea NET MSG\\NET\\\n", 1},
      {"a Squish word in a comment", "EchoArea A /srv/a # -$m500 ; x\n", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(squish_shaped_line(c.bytes), c.line) << c.name;
  }
}

// A digit as the comment character made "-p 6" read as "-p" and a comment,
// and each update wrote the line's options again after it; "CommentChar E"
// made every line written a comment.
TEST(FidoconfigShape, AnUnsafeCommentCharIsFound) {
  struct Case {
    const char* name;
    const char* bytes;
    // The line of the CommentChar itself, counted from 1, not that of the area line it would
    // spoil; 0 for none.
    long line;
  };
  // Setting '#' again later does not clear the first finding, as the lines between were read under
  // the digit. 'E' would be the first character of a written "EchoArea" line and make all of it a
  // comment, while 'e' does not match it, case being significant here.
  const Case cases[] = {
      {"none", "# x\nEchoArea A /a -b Msg -p 6\n", 0},
      {"another character", "CommentChar ;\nEchoArea A /a -p 6\n", 0},
      {"a digit", "# x\nCommentChar 6\nEchoArea A /a\n", 2},
      {"a digit on the last line", "# x\nCommentChar 0", 2},
      {"a digit, then '#' again", "CommentChar 6\nCommentChar #\n", 1},
      {"a keyword's first letter", "# x\n# y\nCommentChar E\n", 3},
      {"a lower-case letter", "CommentChar e\nEchoArea A /a\n", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unsafe_comment_line(c.bytes), c.line) << c.name;
  }
}

// ---- Updating a file ------------------------------------------------------

// An operator's file over the board below, CR LF throughout.
const char* const kOld =
    "# Areas of the board, kept by hand\r\n"
    "EchoAreaDefaults -b Jam -p 99 -$m 999 -d \"from the defaults\"\r\n"
    "BadArea BadMail /var/spool/fido/bad -b Squish\r\n"
    "DupeArea Dupes /var/spool/fido/dupes -b Squish\r\n"
    "include /etc/fido/links.fc\r\n"
    "EchoArea lora /old/lora -b Msg 2:5020/1 -r -g A -d \"old\" "
    "2:5020/2 -p 5 -b Msg\t# downlinks\r\n"
    "NetmailArea NetMail /srv/lora/d/MSG/Net/ -b Msg -p 0 -$m 0 -d \"\"\r\n"
    "EchoArea GONE /srv/lora/d/MSG/GONE/ -b Msg 2:5020/1\r\n"
    "EchoArea PASS Passthrough 2:5020/1 2:5020/9\r\n"
    "EchoArea OPERATORS.OWN /var/spool/fido/own -b Squish 2:5020/1\r\n"
    "EchoArea LORA /old/again -b Msg\r\n"
    "CommentChar ;\r\n"
    "EchoArea LATE /srv/lora/d/MSG/LATE/ -b Msg ; hand-made\r\n"
    "LocalArea KINDS /x/kinds/ -b Msg -hide\r\n";

// Pairs with kOld so that most records meet a different fate: LORA has two lines, the untagged
// netmail area is found by its path, GONE is left out, PASS is a passthrough line, KINDS changes
// from local to echo, UPLINK.ONLY is in the include and NEW.ONE is nowhere. OPERATORS.OWN in the
// file has no record.
std::vector<AreaRecord> old_board() {
  return {
      record("LORA", "D:\\MSG\\LORA", 0x41, 1, "The # LORA echo", 14, 200),
      record("", "D:\\MSG\\NET\\", 0x02, 2, "Netmail"),
      record("GONE", "D:\\MSG\\GONE", 0x01, 3, "", 0, 0, kExtraNoSquish),
      record("PASS", "D:\\MSG\\PASS", 0x01, 4, "Passed"),
      record("LATE", "D:\\MSG\\LATE", 0x01, 5, "late # one ; two"),
      record("KINDS", "D:\\MSG\\KINDS", 0x41, 6, "now echo"),
      record("UPLINK.ONLY", "D:\\MSG\\UP", 0x01, 7, "in the include"),
      record("NEW.ONE", "D:\\MSG\\NEW", 0x01, 8, "added"),
  };
}

std::vector<std::string> crlf_lines(const std::string& bytes, bool* crlf) {
  std::vector<std::string> lines;
  *crlf = true;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    // Without a further LF, `end - at` is larger than what is left, and substr stops at the end of
    // the text.
    std::string line = bytes.substr(at, end - at);
    // A last line without its LF does not count as ending in CR LF, so it alone makes the flag
    // false.
    bool cr = !line.empty() && line.back() == '\r' && end != std::string::npos;
    *crlf = *crlf && cr;
    if (cr) {
      line.pop_back();
    }
    lines.push_back(line);
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  return lines;
}

TEST(FidoconfigUpdate, AnOperatorsFileKeepsWhatTheToolDoesNotOwn) {
  FidoSetup s = setup();
  std::vector<AreaRecord> board = old_board();
  FidoUpdate u = make_fidoconfig(std::string(kOld), areas_of(board), s);
  bool crlf = false;
  std::vector<std::string> lines = crlf_lines(u.bytes, &crlf);
  EXPECT_TRUE(crlf) << "the file's own line ends\n" << u.bytes;
  bool old_crlf = false;
  std::vector<std::string> old = crlf_lines(kOld, &old_crlf);
  // NEW.ONE is the one line more: GONE stays as a comment and UPLINK.ONLY is not added. The fixed
  // indexes below rest on this size. On the lora line the options stay where the old ones stood,
  // "-p 5" becoming "-p 14", and the -$m it lacked goes at the end, ahead of the TAB and comment.
  ASSERT_EQ(lines.size(), old.size() + 1) << u.bytes;

  // The lines the tool does not own, byte for byte.
  for (size_t i : {0, 1, 2, 3, 4, 8, 9, 10, 11}) {
    EXPECT_EQ(lines[i], old[i]) << "line " << i + 1;
  }
  // lora: the tool's options in place of the old ones, a second -b gone,
  // the tag's case and the links, -r, -g A and the comment kept.
  EXPECT_EQ(lines[5],
            "EchoArea lora /srv/lora/d/MSG/lora -b Squish 2:5020/1 -r -g A -d "
            "\"The [#] LORA echo\" 2:5020/2 -p 14 -$m 200\t# downlinks");
  // The netmail area without a tag keeps the old line's name.
  EXPECT_EQ(lines[6],
            "NetmailArea NetMail /srv/lora/d/MSG/Net/ -b Msg -p 0 -$m 0 -d "
            "\"Netmail\"");
  // '#' still serves here, since CommentChar changes it only four lines further down.
  EXPECT_EQ(lines[7], "# " + old[7]) << "an area left out is commented out";
  // After CommentChar ';', the escapes use ';'.
  EXPECT_EQ(lines[12],
            "EchoArea LATE /srv/lora/d/MSG/LATE/ -b Msg -p 0 -$m 0 -d \"late # "
            "one [;] two\" ; hand-made");
  // Options the old line had keep their place and the missing ones follow the operator's -hide.
  EXPECT_EQ(lines[13],
            "EchoArea KINDS /srv/lora/d/MSG/KINDS -b Squish -hide -p 0 -$m 0 "
            "-d \"now echo\"")
      << "the keyword follows the record's kind";
  // Written after all the old lines, and so under ';' as the comment character and below the
  // defaults, which its full set of options overrides.
  EXPECT_EQ(lines[14],
            "EchoArea NEW.ONE /srv/lora/d/MSG/NEW/ -b Msg -p 0 -$m 0 -d "
            "\"added\"");

  EXPECT_TRUE(has_note(u, FidoNoteKind::kPassthrough)) << notes_text(u);
  EXPECT_TRUE(has_note(u, FidoNoteKind::kCommentedOut)) << notes_text(u);
  EXPECT_TRUE(has_note(u, FidoNoteKind::kRepeated)) << notes_text(u);
  EXPECT_TRUE(has_note(u, FidoNoteKind::kInInclude)) << notes_text(u);
  // These are lora, NetMail, LATE and KINDS.
  EXPECT_EQ(u.counts.updated, 4);
  // lora has its links, -r and -g A, and KINDS has -hide. LATE is not counted for its comment,
  // which is not a word of the line.
  EXPECT_EQ(u.counts.updated_with_words_kept, 2);
  EXPECT_EQ(u.counts.added, 1);
  EXPECT_EQ(u.counts.commented_out, 1);
  EXPECT_EQ(u.counts.kept, 3) << "PASS, OPERATORS.OWN and the second LORA";

  // Read back: the records' areas as they say, the links as they were.
  ReadFile file = read_back(u.bytes);
  for (const std::string& fault : file.faults) {
    if (fault != "tag LORA twice") {  // the operator's own, named
      ADD_FAILURE() << fault;
    }
  }
  const ReadArea* lora = area_tagged(file, "LORA");
  ASSERT_NE(lora, nullptr);
  // The order is checked as well: the second link stood after the description and must still come
  // after the first link's switches.
  EXPECT_EQ(lora->others, (std::vector<std::string>{"2:5020/1", "-r", "-g", "A",
                                                    "2:5020/2"}));
  EXPECT_EQ(lora->description, "The # LORA echo");
  EXPECT_EQ(lora->days, "14");
  EXPECT_EQ(lora->messages, "200");
  EXPECT_EQ(lora->base, "Squish");
  const ReadArea* late = area_tagged(file, "LATE");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->description, "late # one ; two");
  const ReadArea* pass = area_tagged(file, "PASS");
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->others, (std::vector<std::string>{"2:5020/1", "2:5020/9"}));
  // read_back() does not open includes, so finding the tag here would mean that a line had been
  // written for it.
  EXPECT_EQ(area_tagged(file, "UPLINK.ONLY"), nullptr)
      << "found in the include, not added";
  EXPECT_EQ(area_tagged(file, "GONE"), nullptr);

  // A second update over the first changes nothing more.
  FidoUpdate again = make_fidoconfig(u.bytes, areas_of(board), s);
  EXPECT_EQ(again.bytes, u.bytes);
  EXPECT_EQ(again.counts.updated + again.counts.added, 0);
}

TEST(FidoconfigUpdate, NotesSayWhatBecameOfALine) {
  FidoSetup s = setup();
  FidoUpdate u = make_fidoconfig(std::string(kOld), areas_of(old_board()), s);
  std::string text = notes_text(u);
  for (const char* want : {
           "AREAS.FC line 8: EchoArea GONE is commented out: area GONE is "
           "left out of the area lists.",
           "AREAS.FC line 9: EchoArea PASS is kept as it was: it is a "
           "passthrough area, and the board stores PASS in D:\\MSG\\PASS.",
           "AREAS.FC line 11: EchoArea LORA is kept as it was; it repeats the "
           "tag of line 6, and the tossers refuse a tag given twice.",
           "AREAS.FC: area UPLINK.ONLY is in the included file "
           "/etc/fido/links.fc (line 2), which is left as it is; it is not "
           "added.",
       }) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
}

TEST(FidoconfigUpdate, LineEndsFollowTheFirstLine) {
  struct Case {
    const char* name;
    std::string old;
    // The whole file expected, the old part included.
    std::string bytes;
  };
  // Zero limits and an empty description are written out too, which keeps an EchoAreaDefaults line
  // from supplying them.
  const std::string added =
      "EchoArea A /srv/lora/d/MSG/A/ -b Msg -p 0 -$m 0 -d \"\"";
  // The first line decides: after "# x" with CR LF, a last line without an end is given CR LF
  // before the new one is added. If there is no line end to go by, LF is used.
  const Case cases[] = {
      {"LF", "# x\n", "# x\n" + added + "\n"},
      {"CR LF", "# x\r\n# y\n", "# x\r\n# y\n" + added + "\r\n"},
      {"no line end at the end", "# x\r\n# y",
       "# x\r\n# y\r\n" + added + "\r\n"},
      {"one line without an end", "# x", "# x\n" + added + "\n"},
      {"empty", "", added + "\n"},
      // A last line that ended in a CR and got a LF read as one without it.
      {"a last line ending in a CR", "# x\n# y\r",
       "# x\n# y\r\r\n" + added + "\n"},
  };
  FidoSetup s = setup();
  std::vector<AreaRecord> board = {record("A", "D:\\MSG\\A", 0x01, 1)};
  for (const Case& c : cases) {
    EXPECT_EQ(make_fidoconfig(c.old, areas_of(board), s).bytes, c.bytes)
        << c.name;
  }
}

// A line with a quote it never closed took the tool's options into the
// quote, and each update added them again.
TEST(FidoconfigUpdate, ALineWithAnOpenQuoteIsKept) {
  FidoSetup s = setup();
  std::vector<AreaRecord> board = {record("LORA", "D:\\MSG\\A", 0x01, 1)};
  const std::string old = "EchoArea LORA /old -b Msg -d \"old\n";
  FidoUpdate u = make_fidoconfig(old, areas_of(board), s);
  // The whole file stays the same, so the record is not added at the end either: its tag was found
  // on the kept line.
  EXPECT_EQ(u.bytes, old);
  EXPECT_TRUE(has_note(u, FidoNoteKind::kOpenQuote)) << notes_text(u);
  EXPECT_NE(notes_text(u).find("AREAS.FC line 1: EchoArea LORA opens a quote "
                               "it never closes, and is kept as it was"),
            std::string::npos)
      << notes_text(u);
}

// Under "CommentChar /" a path is written "[/]srv/...", and an area
// without a tag no longer found its line by that path: it was added again.
TEST(FidoconfigUpdate, AnEscapedPathStillMatches) {
  FidoSetup s = setup();
  std::vector<AreaRecord> board = {record("", "D:\\MSG\\NET", 0x02, 1)};
  const std::string old =
      "CommentChar /\nNetmailArea NetMail [/]srv/lora/d/MSG/Net/ -b Msg\n";
  FidoUpdate u = make_fidoconfig(old, areas_of(board), s);
  // The record has no tag and can be matched by its path alone, so nothing added means that
  // "[/]srv" was compared as "/srv".
  EXPECT_EQ(u.counts.added, 0) << u.bytes;
  // The path is written escaped again. Only its first '/' follows a blank, so the others need no
  // brackets.
  EXPECT_EQ(u.bytes,
            "CommentChar /\nNetmailArea NetMail [/]srv/lora/d/MSG/Net/ -b Msg "
            "-p 0 -$m 0 -d \"\"\n");
}

TEST(FidoconfigPaths, NamesInTheirCaseOnDisk) {
  struct Case {
    const char* name;
    AreaRecord record;
    const char* path;
    // The name on disk whose case the tossers would not find, or empty when there is none.
    const char* other_case;
  };
  // Folders are looked up one by one: "LOCAL\X" starts at the board's folder, finds "local" and
  // keeps X, which is not there. A typed .SQD is dropped from a Squish base, while a *.MSG folder
  // gets a slash at its end. The third entry is used again by index after the loop, so it must
  // stay third.
  const Case cases[] = {
      {"a Squish base found as typed, lower-case files",
       record("A", "D:\\MSG\\lora", 0x41, 1), "/srv/lora/d/MSG/lora", ""},
      {"a Squish base in another case",
       record("A", "D:\\msg\\LORA.SQD", 0x41, 1), "/srv/lora/d/MSG/lora", ""},
      {"a Squish base's files only in upper case",
       record("A", "D:\\MSG\\NEWS", 0x41, 1), "/srv/lora/d/MSG/news",
       "news.SQD"},
      {"a *.MSG folder", record("A", "D:\\MSG\\NET", 0x02, 1),
       "/srv/lora/d/MSG/Net/", ""},
      {"a *.MSG folder of upper-case files",
       record("A", "D:\\MSG\\ECHO\\", 0x01, 1), "/srv/lora/d/MSG/echo/",
       "1.MSG"},
      {"names not on disk as written",
       record("A", "D:\\MSG\\NEW\\SUB", 0x01, 1), "/srv/lora/d/MSG/NEW/SUB/",
       ""},
      {"a path without a drive, from the board's folder",
       record("A", "LOCAL\\X", 0x41, 1), "/srv/lora/c/BBS/local/X", ""},
      {"a drive whose folder is not there", record("A", "E:\\M\\X", 0x41, 1),
       "/srv/lora/e/M/X", ""},
  };
  FidoSetup s = setup();
  for (const Case& c : cases) {
    FidoPath p = fido_path(fido_area(c.record.bytes), s);
    EXPECT_EQ(p.shape, FidoPathShape::kWritten) << c.name;
    EXPECT_EQ(p.path, c.path) << c.name;
    EXPECT_EQ(p.other_case, c.other_case) << c.name;
  }
  // Where the system finds names in any case, the tossers find the files.
  s.disk.names_in_any_case = true;
  FidoPath news = fido_path(fido_area(cases[2].record.bytes), s);
  // The path stays the one found on disk; only the remark about the case of the file's name goes
  // away.
  EXPECT_EQ(news.path, cases[2].path);
  EXPECT_EQ(news.other_case, "");
}

TEST(FidoconfigDescribe, CountsTheAreaLines) {
  // Counts the lines of the file, not different tags: both LORA lines are among the six, as is the
  // passthrough one. The BadArea, DupeArea and EchoAreaDefaults lines are not counted.
  EXPECT_EQ(describe_fidoconfig(kOld),
            "6 EchoArea, 1 NetmailArea and 1 LocalArea lines");
}

}  // namespace
