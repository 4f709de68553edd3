// The Squish list updated in place: old lists against a small board, each
// result read back by a parser of the list's own here, and the notes of
// tags that two areas carry.
#include "export/squish_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "base/text.h"
#include "test_util.h"

namespace {

// ---- The board -----------------------------------------------------------

RecordFields area(const char* tag, const char* path, uint8_t attributes,
                  uint16_t number, uint8_t extra = 0) {
  // Members not set here keep the defaults of RecordFields, so two areas built by this helper
  // differ only in what its arguments say.
  RecordFields f;
  f.tag = tag;
  f.base_path = path;
  // The bits the board relies on: 0x01 gives an EchoArea line, 0x02 a NetArea line, neither of
  // them a LocalArea line, and 0x40 marks Squish storage and so -$. BOTH, with 0x43 = 0x40 + 0x02
  // + 0x01, therefore gets two lines, each with -$.
  f.area_attributes = attributes;
  // The number names an area that has no tag, as in Area_1 for number 1, and it is what the notes
  // on shared tags print.
  f.area_number = number;
  // Bit 0x02 here leaves the area out of the list whatever its other attributes say, as with
  // HIDDEN.
  f.extra_attributes = extra;
  return f;
}

// Seven areas, and the lines a new list gets for them:
//   1 (no tag)      netmail   NetArea Area_1 MSG\NET\        (trailing blank)
//   2 LORA          echo      EchoArea LORA MSG\LORA -$
//   3 FIDOSOFT.NEWS echo      EchoArea FIDOSOFT.NEWS MSG\FSNEWS  (blank)
//   4 local.chat    local     LocalArea LOCAL.CHAT MSG\LOCAL\    (blank)
//   5 HIDDEN        echo      none: left out of the list
//   6 GENERAL       echo      none: no message base path (Hudson)
//   7 BOTH          echo+net  EchoArea BOTH MSG\BOTH -$, NetArea BOTH ...
std::vector<RecordFields> small_board() {
  // The order is part of the fixture. Cases change records by their index from 0, so (*b)[1] is
  // LORA, area 2, and the expected lists follow the records' order. An area put in the middle
  // would shift both; the cases that need more areas append them.
  return {
      area("", "msg\\net\\", 0x02, 1),
      area("LORA", "MSG\\LORA", 0x41, 2),
      area("FIDOSOFT.NEWS", "MSG\\FSNEWS", 0x01, 3),
      area("local.chat", "msg\\local\\", 0x00, 4),
      area("HIDDEN", "MSG\\HIDDEN", 0x01, 5, 0x02),
      area("GENERAL", "", 0x01, 6),
      area("BOTH", "MSG\\BOTH", 0x43, 7),
  };
}

// Goes through the raw bytes of a record, not straight from the fields, so that the list code
// starts from what it would find in a board file. The areas come out in the board's order.
std::vector<SquishArea> areas_of(const std::vector<RecordFields>& board) {
  std::vector<SquishArea> areas;
  for (const RecordFields& f : board) {
    // The record made here lives only to the end of this statement, so nothing in a SquishArea may
    // point into its bytes.
    areas.push_back(squish_area(make_record(f).bytes));
  }
  return areas;
}

// Lines joined, each with CR LF.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // The last line gets its line end too, so texts from this helper can be joined with + without
    // running two lines together; no lines at all give an empty text.
    text += line + "\r\n";
  }
  return text;
}

// Raw strings, so a backslash stands for itself. The blank before the closing parenthesis belongs
// to the expected bytes: a line with nothing after its path ends in a blank, while one with -$
// does not. An editor that strips it would break the exact comparisons, and fresh_but() would no
// longer find the line by its text.
const std::string kNet = R"(NetArea Area_1 MSG\NET\ )";
const std::string kLora = R"(EchoArea LORA MSG\LORA -$)";
const std::string kNews = R"(EchoArea FIDOSOFT.NEWS MSG\FSNEWS )";
const std::string kLocal = R"(LocalArea LOCAL.CHAT MSG\LOCAL\ )";
const std::string kBothEcho = R"(EchoArea BOTH MSG\BOTH -$)";
const std::string kBothNet = R"(NetArea BOTH MSG\BOTH -$)";

// The counts are compared as one text, so a failed expectation prints all six with their names
// instead of a bare "not equal".
std::string counts_text(const SquishCounts& c) {
  return "updated " + std::to_string(c.updated) + " (words kept on " +
         std::to_string(c.updated_with_words_kept) + "), already " +
         std::to_string(c.already) + ", added " + std::to_string(c.added) +
         ", kept " + std::to_string(c.kept) + ", commented out " +
         std::to_string(c.commented_out);
}

// The arguments come in the order counts_text() prints them. The second is a part of the first,
// not an addition to it: counts(1, 1, 0, 5, 0, 0) means one line updated, which had words to keep,
// and five added.
SquishCounts counts(long updated, long with_words, long already, long added,
                    long kept, long commented_out) {
  SquishCounts c;
  c.updated = updated;
  c.updated_with_words_kept = with_words;
  c.already = already;
  c.added = added;
  c.kept = kept;
  c.commented_out = commented_out;
  return c;
}

std::vector<std::string> note_texts(const SquishUpdate& u) {
  std::vector<std::string> texts;
  for (const SquishNote& n : u.notes) {
    // The list's name is passed in because a note holds no name of its own for it; notes about an
    // included file start with that file's name instead. The function shown makes control bytes
    // printable, so byte 7 in a tag appears as a question mark.
    texts.push_back(squish_note_text(n, "SQUISH.CFG", &shown));
  }
  return texts;
}

// ---- Reading a list back ------------------------------------------------

// A line of a list as this test reads the format: the words before the
// first ';', split at blanks, and the comment from it on.
struct Parsed {
  // Kept beside the parts because lines that are not area lines, and lines commented out whole,
  // are compared as complete texts.
  std::string text;     // the whole line, without its line end
  // Always in the spelling given here, whatever the line uses, so "echoarea" and "EchoArea"
  // compare equal.
  std::string keyword;  // "EchoArea", "NetArea", "LocalArea" or ""
  std::string tag;      // upper-cased
  std::string path;
  // In the spelling of the line, unlike the tag: a changed letter in an operator's option or node
  // has to show up as a difference.
  std::vector<std::string> words;  // after the path
  // Includes the semicolon but not the blanks before it.
  std::string comment;
};

// Shares no parsing with the code under test except upper_cased(), so that a mistake in how the
// updater splits a line is not repeated in the check of its result.
Parsed parse_line(const std::string& text) {
  Parsed p;
  p.text = text;
  // The first semicolon counts even with no blank before it: "-$;no blank" gives the word "-$" and
  // the comment ";no blank".
  size_t semicolon = text.find(';');
  if (semicolon != std::string::npos) {
    p.comment = text.substr(semicolon);
  }
  std::vector<std::string> words;
  std::string word;
  // The blank added at the end closes the last word, which would otherwise be lost. Without a
  // semicolon the position is npos, and substr then takes the whole line.
  for (char c : text.substr(0, semicolon) + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) {
        words.push_back(word);
      }
      word.clear();
    } else {
      word += c;
    }
  }
  // BadArea and DupeArea are deliberately not among these, so such a line gets an empty keyword
  // and is later compared byte for byte, like any other configuration line.
  for (const char* k : {"EchoArea", "NetArea", "LocalArea"}) {
    if (!words.empty() && upper_cased(words[0]) == upper_cased(k)) {
      p.keyword = k;
    }
  }
  // A line that stops early leaves the parts it lacks empty: a lone "EchoArea" has its keyword, an
  // empty tag and an empty path. Other lines are not split into parts at all.
  if (!p.keyword.empty()) {
    p.tag = words.size() > 1 ? upper_cased(words[1]) : "";
    p.path = words.size() > 2 ? words[2] : "";
    for (size_t i = 3; i < words.size(); ++i) {
      p.words.push_back(words[i]);
    }
  }
  return p;
}

// The lines the tosser reads: up to a Ctrl-Z, at LF, a CR before it
// dropped.  `crlf_only` tells whether every line ended in CR LF.
std::vector<Parsed> parse_list(const std::string& bytes, bool* crlf_only) {
  // With no Ctrl-Z, find() gives npos and the whole text is read. Bytes from the first Ctrl-Z on
  // take no part in the line count or in the check of line ends.
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<Parsed> lines;
  *crlf_only = true;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // The test end > at comes before the look at text[end - 1]: for an empty line that byte would
    // belong to the line before, or lie in front of the text when the list starts with LF. A line
    // ended by LF alone, or not ended, makes this false, and once false the overall answer stays
    // false.
    bool ended = end != std::string::npos && end > at && text[end - 1] == '\r';
    *crlf_only = *crlf_only && ended;
    // A last line without LF runs to the end of the text; the step to end + 1 below then passes
    // size() and ends the loop.
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(at, end - at);
    // Only one CR goes, so a second one would stay in the text and show as a difference.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(parse_line(line));
    at = end + 1;
  }
  return lines;
}

std::string bare(std::string path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
    path.pop_back();
  }
  return upper_cased(path);
}

// The words of the operator's: options and nodes, neither the storage
// options nor Squish's limits.
std::vector<std::string> links(const std::vector<std::string>& words) {
  // The updater may add or drop storage words when an area's storage changes, so they are taken
  // out of both the old and the new line before the two are compared; what remains must be the
  // same, in the same order.
  std::vector<std::string> kept;
  for (const std::string& w : words) {
    std::string u = upper_cased(w);
    // True for -$, -$m500, /$d30, /F and -T5; false for -0, -tx and -p1:2/3. The size test before
    // the digits matters: for a bare -T the search from position 2 finds nothing and would
    // otherwise count as "all digits".
    bool storage =
        u.size() >= 2 && (u[0] == '-' || u[0] == '/') &&
        (u[1] == '$' || u == "-F" || u == "/F" ||
         (u[1] == 'T' && u.size() > 2 &&
          u.find_first_not_of("0123456789", 2) == std::string::npos));
    if (!storage) {
      // The word is kept as written, not in the upper-cased form used for the test, so a change of
      // case in it is noticed.
      kept.push_back(w);
    }
  }
  return kept;
}

// An exact comparison: -$m500 does not count as -$, so a limit alone does not pass for the storage
// option.
bool has_word(const Parsed& p, const std::string& word) {
  for (const std::string& w : p.words) {
    if (w == word) {
      return true;
    }
  }
  return false;
}

// Whether a line is one of the tosser's area lines: the keywords', and its
// BadArea and DupeArea lines.
bool is_area_line(const Parsed& p) {
  // The first word is taken again from the text, because parse_line() leaves the keyword empty for
  // BadArea and DupeArea. Cutting at the semicolon first keeps a commented-out area line from
  // counting.
  std::string text = p.text.substr(0, p.text.find(';'));
  size_t start = text.find_first_not_of(" \t");
  // A blank line or a pure comment has no start and gives an empty word. For a one-word line
  // find_first_of() gives npos, and the length npos - start is still large enough to reach the end
  // of the text.
  std::string word =
      start == std::string::npos
          ? ""
          : upper_cased(
                text.substr(start, text.find_first_of(" \t", start) - start));
  return !p.keyword.empty() || word == "BADAREA" || word == "DUPEAREA";
}

// What the old list said and what the records say, both in the result:
// - every line ends in CR LF;
// - the old lines keep their order, the lines added after the last area
//   line (or at the end), with their comments; blank and
//   comment lines are unchanged; an area line keeps its keyword, its tag
//   and its links, or is commented out whole when its area is left out;
// - each area the records put in the list has a line of each of its kinds
//   with the record's path, and -$ exactly when it is a Squish area.
void check_read_back(const std::string& name,
                     const std::optional<std::string>& old,
                     const std::vector<RecordFields>& board,
                     const std::string& result,
                     const std::set<std::string>& not_added = {}) {
  // Checks two directions: first each old line against its place in the result, then each area of
  // the board against the lines found. This catches what a wrong expected text in the table would
  // let through.
  bool crlf_only = false;
  std::vector<Parsed> got = parse_list(result, &crlf_only);
  EXPECT_TRUE(crlf_only) << name << ": every line ends in CR LF";
  std::vector<SquishArea> areas = areas_of(board);
  if (old) {
    // Needed for the call only: an old list may well end its lines in LF, and just the result is
    // held to CR LF.
    bool old_crlf = false;
    std::vector<Parsed> before = parse_list(*old, &old_crlf);
    // An ASSERT because the code below depends on it: the sizes are unsigned, so a shorter result
    // would make the count of added lines wrap round and the index run out of range.
    ASSERT_GE(got.size(), before.size()) << name;
    size_t after_areas = 0;  // the old lines before the ones added
    for (size_t i = 0; i < before.size(); ++i) {
      // Ends as the index after the last area line, or 0 when the list has none. It is worked out
      // from the old list, so a line that gets commented out still marks the place.
      after_areas = is_area_line(before[i]) ? i + 1 : after_areas;
    }
    // Lines are never removed, only changed in place or commented out, so the difference in length
    // is exactly the number of lines inserted.
    size_t added = got.size() - before.size();
    for (size_t i = 0; i < before.size(); ++i) {
      const Parsed& was = before[i];
      const Parsed& now =
          got[i < after_areas || after_areas == 0 ? i : i + added];
      std::string at = name + ", line " + std::to_string(i + 1);
      // Commenting out puts "; " before the untouched old line, so its own comment, links and
      // spelling can be brought back by removing two characters. Such a line has no parts left to
      // compare, hence the continue once the reason for it is confirmed.
      if (now.text == "; " + was.text) {
        bool left_out = false;
        for (const SquishArea& a : areas) {
          left_out = left_out || (a.left_out != SquishLeftOut::kNo &&
                                  upper_cased(a.tag) == was.tag);
        }
        EXPECT_TRUE(left_out) << at << ": only a left-out area's line goes";
        continue;
      }
      // Checked before the split by keyword, so it holds for area lines that were rewritten as
      // well as for all others.
      EXPECT_EQ(now.comment, was.comment) << at;
      // Comments, blank lines, BadArea, DupeArea and other configuration lines must come back
      // unchanged. The texts carry no line ends, so an LF turned into CR LF is no difference here.
      if (was.keyword.empty()) {
        EXPECT_EQ(now.text, was.text) << at;
        continue;
      }
      // Keyword and tag are compared in their normalised forms, so a rewritten line may take the
      // tool's spelling, "echoarea lora" becoming "EchoArea LORA", without failing.
      EXPECT_EQ(now.keyword, was.keyword) << at;
      EXPECT_EQ(now.tag, was.tag) << at;
      EXPECT_EQ(links(now.words), links(was.words)) << at;
    }
  }
  for (const SquishArea& a : areas) {
    if (a.left_out != SquishLeftOut::kNo) {
      continue;
    }
    // An area can call for more than one line; BOTH is looked for once as an EchoArea and once as
    // a NetArea.
    for (int k = 0; k < kSquishKeywordCount; ++k) {
      if (!a.keywords[k]) {
        continue;
      }
      std::string at = name + ", " + kSquishKeywords[k] + " " + a.tag;
      // The key joins the keyword as the table spells it and the tag as the SquishArea holds it,
      // so the record's local.chat is listed under LOCAL.CHAT. A key in another spelling would
      // excuse nothing.
      if (not_added.count(std::string(kSquishKeywords[k]) + " " + a.tag)) {
        continue;
      }
      // Its line: of its keyword and tag (or, without a tag, its path),
      // and its path.
      const Parsed* line = nullptr;
      // The path must match as well as the keyword, since an older line of the same tag may be
      // kept with another path. An area without a tag is recognised by its path alone: a line
      // "NetArea NETMAIL MSG\NET\" serves area 1, whose default name is Area_1.
      for (const Parsed& p : got) {
        bool same_tag = p.tag == upper_cased(a.tag) || !a.tagged;
        if (p.keyword == kSquishKeywords[k] && same_tag &&
            bare(p.path) == bare(a.path)) {
          line = &p;
        }
      }
      // Stops this check here when no line was found, as the pointer is read just below.
      ASSERT_NE(line, nullptr) << at << ": the area has its line";
      EXPECT_EQ(has_word(*line, "-$"), a.squish) << at;
      // A Squish limit such as -$m500 makes no sense without -$, so no word may have a dollar sign
      // in second place. For a one-letter word substr(1, 1) is an empty text; parse_line() stores
      // no empty words, for which it would throw.
      if (!a.squish) {
        for (const std::string& w : line->words) {
          EXPECT_NE(w.substr(1, 1), "$") << at << ": " << w;
        }
      }
    }
  }
}

// ---- Old lists against the board -----------------------------------------

struct Case {
  const char* name;
  // Null leaves the small board as it is. Otherwise it edits a copy made for this case alone.
  std::function<void(std::vector<RecordFields>*)> change;  // of the board
  // No value means there is no list yet, which is not the same input as an empty list, although
  // both end up with every line added.
  std::optional<std::string> old;
  std::string result;
  SquishCounts counts;
  // The complete notes in the order they are given; an empty list states that there must be none.
  std::vector<std::string> notes;
  // Each entry names the line of the Include, the file, and its bytes, or no value when the file
  // cannot be read. This and the next member have defaults, so cases without included files can
  // leave them out.
  std::vector<SquishIncluded> included = {};  // the files the list includes
  // The lines, "EchoArea TAG", that a BadArea, a DupeArea or a file
  // included keeps out.
  std::set<std::string> not_added = {};
};

// Must stay below the six lines it joins: constants at namespace scope in one file are initialised
// in the order they are defined, and these would still be empty if used earlier.
const std::string kFresh =
    crlf({kNet, kLora, kNews, kLocal, kBothEcho, kBothNet});

// The board's lines but these, as a new list has them.
std::string fresh_but(std::vector<std::string> left) {
  // Used for the tail of an expected result: a case writes out the lines its old list already has
  // and gets the remaining ones from here, still in the records' order.
  std::vector<std::string> lines;
  for (const std::string& line :
       {kNet, kLora, kNews, kLocal, kBothEcho, kBothNet}) {
    bool skip = false;
    for (const std::string& l : left) {
      // Lines are left out by their exact text, so a text that matches none of the six silently
      // leaves out nothing.
      skip = skip || l == line;
    }
    if (!skip) {
      lines.push_back(line);
    }
  }
  return crlf(lines);
}

// Replaces the whole attribute byte, it does not add bits: 0x01 on LORA also clears its 0x40,
// turning it from Squish to *.MSG. The record is an index from 0, not an area number.
void set_attributes(std::vector<RecordFields>* b, size_t record,
                    uint8_t attributes) {
  (*b)[record].area_attributes = attributes;
}

// For each case, updated, already and added together make the lines the board calls for, less
// those named in not_added: six for the small board, as in 1 already and 5 added. The counts kept
// and commented_out are of old area lines that serve none of these. Comments, blank lines,
// BadArea, DupeArea and other settings are in no count.
std::vector<Case> cases() {
  return {
      {"no list: the lines a new list gets",
       nullptr,
       std::nullopt,
       kFresh,
       counts(0, 0, 0, 6, 0, 0),
       {}},
      {"an empty list gets every line",
       nullptr,
       "",
       kFresh,
       counts(0, 0, 0, 6, 0, 0),
       {}},
      {"the tool's own list stays byte for byte",
       nullptr,
       kFresh,
       kFresh,
       counts(0, 0, 6, 0, 0, 0),
       {}},
      {"links and options kept while the record says the same",
       nullptr,
       crlf({R"(EchoArea LORA MSG\LORA -$ -p1:2/3 1:2/4 1:2/5)"}),
       crlf({R"(EchoArea LORA MSG\LORA -$ -p1:2/3 1:2/4 1:2/5)"}) +
           fresh_but({kLora}),
       counts(0, 0, 1, 5, 0, 0),
       {}},
      {"a new path followed, the links kept",
       [](std::vector<RecordFields>* b) { (*b)[1].base_path = "msg\\lora2"; },
       crlf({R"(EchoArea LORA MSG\LORA -$ -p1:2/3 1:2/4 1:2/5)"}),
       crlf({R"(EchoArea LORA MSG\LORA2 -$ -p1:2/3 1:2/4 1:2/5)"}) +
           fresh_but({kLora}),
       counts(1, 1, 0, 5, 0, 0),
       {}},
      {"a line rewritten without words ends as a new one does",
       [](std::vector<RecordFields>* b) { (*b)[3].base_path = "msg\\chat"; },
       crlf({R"(LocalArea LOCAL.CHAT MSG\LOCAL\)"}),
       crlf({R"(LocalArea LOCAL.CHAT MSG\CHAT )"}) + fresh_but({kLocal}),
       counts(1, 0, 0, 5, 0, 0),
       {}},
      {"now *.MSG: -$ and a Squish limit dropped",
       [](std::vector<RecordFields>* b) { set_attributes(b, 1, 0x01); },
       crlf({R"(EchoArea LORA MSG\LORA -$ -$m500 -p1:2/3 1:2/4)"}),
       crlf({R"(EchoArea LORA MSG\LORA -p1:2/3 1:2/4)"}) + fresh_but({kLora}),
       counts(1, 1, 0, 5, 0, 0),
       {"SQUISH.CFG line 1: -$m500 dropped: LORA is stored as *.MSG."}},
      {"Squish limits kept on Squish areas; -$ added to a new one",
       [](std::vector<RecordFields>* b) { set_attributes(b, 2, 0x41); },
       crlf({R"(EchoArea LORA MSG\LORA -$ -$m500 1:2/3)",
             R"(EchoArea FIDOSOFT.NEWS MSG\FSNEWS -$S2000 /$d30 1:2/3)"}),
       crlf({R"(EchoArea LORA MSG\LORA -$ -$m500 1:2/3)",
             R"(EchoArea FIDOSOFT.NEWS MSG\FSNEWS -$ -$S2000 /$d30 1:2/3)"}) +
           fresh_but({kLora, kNews}),
       counts(1, 1, 1, 4, 0, 0),
       {}},
      {"-f and -t<n> are the tool's and go; other options stay",
       nullptr,
       crlf({R"(EchoArea LORA MSG\LORA /F -T5 -$ -0 -tx 1:2/3)"}),
       crlf({R"(EchoArea LORA MSG\LORA -$ -0 -tx 1:2/3)"}) + fresh_but({kLora}),
       counts(1, 1, 0, 5, 0, 0),
       {}},
      {"comments and blank lines kept in their places",
       nullptr,
       crlf({"; Areas of the board", "",
             R"(EchoArea LORA MSG\OLD -$ 1:2/3   ; Lora support ; and more)",
             "   ", R"(  ;NetArea X MSG\X)",
             R"(EchoArea BOTH MSG\BOTH -$;no blank before the comment)"}),
       crlf({"; Areas of the board", "",
             R"(EchoArea LORA MSG\LORA -$ 1:2/3   ; Lora support ; and more)",
             "   ", R"(  ;NetArea X MSG\X)",
             R"(EchoArea BOTH MSG\BOTH -$;no blank before the comment)"}) +
           fresh_but({kLora, kBothEcho}),
       counts(1, 1, 1, 4, 0, 0),
       {}},
      // A bare EchoArea line, which the tosser stops at, was kept without
      // a word.
      {"a passthrough area and a line without a tag kept",
       nullptr,
       crlf({R"(EchoArea PASS.THRU PASSTHRU\ -0 1:2/9)", "EchoArea"}),
       crlf({R"(EchoArea PASS.THRU PASSTHRU\ -0 1:2/9)", "EchoArea"}) + kFresh,
       counts(0, 0, 0, 6, 2, 0),
       {"SQUISH.CFG line 2: EchoArea without a tag and a path; the tosser "
        "refuses it."}},
      {"an area line with a tag and no path kept, named",
       nullptr,
       crlf({"netarea PASS.THRU ; no path"}),
       crlf({"netarea PASS.THRU ; no path"}) + kFresh,
       counts(0, 0, 0, 6, 1, 0),
       {"SQUISH.CFG line 1: NetArea without a tag and a path; the tosser "
        "refuses it."}},
      // A line added on the path of a line kept went unmentioned.
      {"a line added on the path of an operator's line",
       nullptr,
       crlf({R"(LocalArea SYSOP_LOCAL msg\local)"}),
       crlf({R"(LocalArea SYSOP_LOCAL msg\local)"}) + kFresh,
       counts(0, 0, 0, 6, 1, 0),
       {"SQUISH.CFG: LOCAL.CHAT (MSG\\LOCAL\\) is added on the path of line 1 "
        "(SYSOP_LOCAL); the tosser would keep two areas in one base."}},
      {"the same in other letters is left as it is",
       nullptr,
       crlf({R"(echoarea lora msg\lora/ -$ 1:2/3)",
             R"(LOCALAREA Local.Chat msg\local ; chat)"}),
       crlf({R"(echoarea lora msg\lora/ -$ 1:2/3)",
             R"(LOCALAREA Local.Chat msg\local ; chat)"}) +
           fresh_but({kLora, kLocal}),
       counts(0, 0, 2, 4, 0, 0),
       {}},
      {"a line rewritten takes the tool's spelling",
       nullptr,
       crlf({R"(echoarea lora msg\old -$ 1:2/3)"}),
       crlf({R"(EchoArea LORA MSG\LORA -$ 1:2/3)"}) + fresh_but({kLora}),
       counts(1, 1, 0, 5, 0, 0),
       {}},
      {"the lines of areas the list leaves out are commented out",
       nullptr,
       crlf({R"(EchoArea HIDDEN MSG\HIDDEN 1:2/3 ; gone)",
             R"(echoarea general MSG\GENERAL)"}),
       crlf({R"(; EchoArea HIDDEN MSG\HIDDEN 1:2/3 ; gone)",
             R"(; echoarea general MSG\GENERAL)"}) +
           kFresh,
       counts(0, 0, 0, 6, 0, 2),
       {"SQUISH.CFG line 1: EchoArea HIDDEN is commented out: area HIDDEN is "
        "left out of the Squish list.",
        "SQUISH.CFG line 2: EchoArea general is commented out: area GENERAL "
        "has no message base path."}},
      {"areas that changed kind keep their old lines, named",
       [](std::vector<RecordFields>* b) {
         // A line is matched by its keyword as well as its tag, so none of the three old lines
         // fits its area any more. All three are kept, and the board calls for only five lines, as
         // BOTH has lost its NetArea; hence five added and three kept.
         set_attributes(b, 2, 0x00);  // FIDOSOFT.NEWS now local
         set_attributes(b, 3, 0x01);  // local.chat now an echo area
         set_attributes(b, 6, 0x41);  // BOTH now only an echo area
       },
       crlf({R"(EchoArea FIDOSOFT.NEWS MSG\FSNEWS 1:2/3)",
             R"(LocalArea LOCAL.CHAT MSG\LOCAL\)",
             R"(NetArea BOTH MSG\BOTH -$ 1:2/1)"}),
       crlf({R"(EchoArea FIDOSOFT.NEWS MSG\FSNEWS 1:2/3)",
             R"(LocalArea LOCAL.CHAT MSG\LOCAL\)",
             R"(NetArea BOTH MSG\BOTH -$ 1:2/1)", kNet, kLora,
             R"(LocalArea FIDOSOFT.NEWS MSG\FSNEWS )",
             R"(EchoArea LOCAL.CHAT MSG\LOCAL\ )", kBothEcho}),
       counts(0, 0, 0, 5, 3, 0),
       {"SQUISH.CFG line 1: EchoArea FIDOSOFT.NEWS is kept as it was; area "
        "FIDOSOFT.NEWS now gives a LocalArea line, and the tosser still "
        "takes FIDOSOFT.NEWS as an echo area until that line goes.",
        "SQUISH.CFG line 2: LocalArea LOCAL.CHAT is kept as it was; area "
        "LOCAL.CHAT now gives an EchoArea line.",
        "SQUISH.CFG line 3: NetArea BOTH is kept as it was; area BOTH now "
        "gives an EchoArea line, and the tosser still takes BOTH as a "
        "netmail area until that line goes."}},
      // New areas went after the last line, past what followed the areas.
      {"new areas follow the last area line in the records' order",
       nullptr,
       crlf({R"(NetArea BOTH MSG\BOTH -$ 2:3/4)", "; the end"}),
       crlf({R"(NetArea BOTH MSG\BOTH -$ 2:3/4)", kNet, kLora, kNews, kLocal,
             kBothEcho, "; the end"}),
       counts(0, 0, 1, 5, 0, 0),
       {}},
      {"no area line: new areas follow the last line",
       nullptr,
       crlf({"; areas", "Address 1:2/3"}),
       crlf({"; areas", "Address 1:2/3"}) + kFresh,
       counts(0, 0, 0, 6, 0, 0),
       {}},
      {"the tosser's whole configuration: its lines kept byte for byte",
       nullptr,
       "Address 1:2/3 ; main\r\n  LOGFILE SQUISH.LOG\nNetFile IN\\\r\n"
       "Origin A board; of boards\r\n"
       "EchoArea LORA MSG\\OLD -$\r\n"
       "Routing ROUTE.CFG\r\nKillBlank\r\n",
       "Address 1:2/3 ; main\r\n  LOGFILE SQUISH.LOG\r\nNetFile IN\\\r\n"
       "Origin A board; of boards\r\n"
       "EchoArea LORA MSG\\LORA -$\r\n" +
           fresh_but({kLora}) + "Routing ROUTE.CFG\r\nKillBlank\r\n",
       counts(1, 0, 0, 5, 0, 0),
       {}},
      {"BadArea and DupeArea: never matched, changed or commented out",
       [](std::vector<RecordFields>* b) {
         // Collides with the BadArea by tag only: its path MSG\BAD2 is not the BadArea's MSG\BAD.
         b->push_back(area("BAD_MSGS", "MSG\\BAD2", 0x01, 8));
         // Collides with the DupeArea by path only, and only once case and the closing slash are
         // ignored; its tag DUPES is not DUPE_MSGS.
         b->push_back(area("DUPES", "msg\\dupes\\", 0x01, 9));
         // Left out of the list, yet on the BadArea's path: this must not cause the BadArea line
         // to be commented out, as an ordinary line of a left-out area would be.
         b->push_back(area("HIDDEN2", "MSG\\BAD", 0x01, 10, 0x02));
       },
       crlf({R"(BadArea BAD_MSGS MSG\BAD\)", R"(DUPEAREA DUPE_MSGS MSG\DUPES)",
             "EchoArea LORA MSG\\LORA -$"}),
       crlf({R"(BadArea BAD_MSGS MSG\BAD\)", R"(DUPEAREA DUPE_MSGS MSG\DUPES)",
             "EchoArea LORA MSG\\LORA -$"}) +
           fresh_but({kLora}),
       counts(0, 0, 1, 5, 0, 0),
       {"SQUISH.CFG line 1: area BAD_MSGS (MSG\\BAD2) is not added: its tag "
        "is the BadArea's.",
        "SQUISH.CFG line 2: area DUPES (MSG\\DUPES\\) is not added: its path "
        "is the DupeArea's."},
       {},
       {"EchoArea BAD_MSGS", "EchoArea DUPES"}},
      {"a DupeArea of one word: its path",
       [](std::vector<RecordFields>* b) {
         // With a single word after DupeArea, that word is the path, not a tag. The tag DUP2
         // matches nothing in the line, so it is the path that keeps this area out.
         b->push_back(area("DUP2", "msg\\dupes2", 0x01, 11));
       },
       crlf({R"(DupeArea MSG\DUPES2\)"}),
       crlf({R"(DupeArea MSG\DUPES2\)"}) + kFresh,
       counts(0, 0, 0, 6, 0, 0),
       {"SQUISH.CFG line 1: area DUP2 (MSG\\DUPES2) is not added: its path is "
        "the DupeArea's."},
       {},
       {"EchoArea DUP2"}},
      {"an area an included file holds is not added again",
       nullptr,
       crlf({"Include AREAS.CFG", R"(EchoArea LORA MSG\LORA -$)"}),
       crlf({"Include AREAS.CFG", R"(EchoArea LORA MSG\LORA -$)", kBothEcho,
             kBothNet}),
       counts(0, 0, 1, 2, 0, 0),
       {"SQUISH.CFG line 1: Area_1 is in AREAS.CFG (line 2); its NetArea "
        "line is not added again.",
        "SQUISH.CFG line 1: FIDOSOFT.NEWS is in AREAS.CFG (line 3); its "
        "EchoArea line is not added again.",
        "AREAS.CFG line 4: area LOCAL.CHAT (MSG\\LOCAL\\) is not added: its "
        "tag is the BadArea's."},
       {{1, "AREAS.CFG",
         crlf({"; the netmail", R"(netarea NETMAIL msg\net)",
               R"(EchoArea FIDOSOFT.NEWS MSG\ELSEWHERE)",
               R"(BadArea local.chat MSG\BAD)"})}},
       {"NetArea Area_1", "EchoArea FIDOSOFT.NEWS", "LocalArea LOCAL.CHAT"}},
      {"an included file that cannot be read is named",
       nullptr,
       crlf({"Include C:\\SQUISH\\AREAS.CFG"}),
       crlf({"Include C:\\SQUISH\\AREAS.CFG"}) + kFresh,
       counts(0, 0, 0, 6, 0, 0),
       {"SQUISH.CFG line 1: C:\\SQUISH\\AREAS.CFG cannot be read; an area "
        "it holds may be added again."},
       {{1, "C:\\SQUISH\\AREAS.CFG", std::nullopt}}},
      {"a named netmail area keeps its name, and no trailing blank",
       nullptr,
       crlf({R"(NetArea NETMAIL MSG\NET\)"}),
       crlf({R"(NetArea NETMAIL MSG\NET\)"}) + fresh_but({kNet}),
       counts(0, 0, 1, 5, 0, 0),
       {}},
      {"a named netmail area in other letters, without its slash",
       nullptr,
       crlf({R"(netarea netmail msg\net ; the sysop's mail)"}),
       crlf({R"(netarea netmail msg\net ; the sysop's mail)"}) +
           fresh_but({kNet}),
       counts(0, 0, 1, 5, 0, 0),
       {}},
      {"a named netmail area now Squish",
       [](std::vector<RecordFields>* b) { set_attributes(b, 0, 0x42); },
       crlf({R"(NetArea netmail MSG\NET\ 1:2/0)"}),
       crlf({R"(NetArea NETMAIL MSG\NET\ -$ 1:2/0)"}) + fresh_but({kNet}),
       counts(1, 1, 0, 5, 0, 0),
       {}},
      {"a named netmail area whose path moved is another area",
       [](std::vector<RecordFields>* b) { (*b)[0].base_path = "MSG\\MAIL\\"; },
       crlf({R"(NetArea NETMAIL MSG\NET\)"}),
       crlf({R"(NetArea NETMAIL MSG\NET\)", R"(NetArea Area_1 MSG\MAIL\ )"}) +
           fresh_but({kNet}),
       counts(0, 0, 0, 6, 1, 0),
       {}},
      {"a default tag the list carries wins over a path",
       nullptr,
       crlf({R"(NetArea NETMAIL MSG\NET\)", R"(NetArea AREA_1 MSG\OLD 1:2/0)"}),
       crlf({R"(NetArea NETMAIL MSG\NET\)",
             R"(NetArea Area_1 MSG\NET\ 1:2/0)"}) +
           fresh_but({kNet}),
       counts(1, 1, 0, 5, 1, 0),
       {}},
      {"no line of another area's tag is taken by its path",
       nullptr,
       crlf({R"(NetArea LORA MSG\NET\)"}),
       crlf({R"(NetArea LORA MSG\NET\)"}) + kFresh,
       counts(0, 0, 0, 6, 1, 0),
       {"SQUISH.CFG line 1: NetArea LORA is kept as it was; area LORA now "
        "gives an EchoArea line, and the tosser still takes LORA as a netmail "
        "area until that line goes.",
        "SQUISH.CFG: Area_1 (MSG\\NET\\) is added on the path of line 1 "
        "(LORA); the tosser would keep two areas in one base."}},
      {"two areas without a tag of one number: one line each, no more",
       [](std::vector<RecordFields>* b) {
         // A twin of area 1 in tag, number and path. The first one takes the old NETMAIL line by
         // its path; an old line serves one area only, so the second gets a line of its own, last
         // because its record is last.
         b->push_back(area("", "msg\\net\\", 0x02, 1));
       },
       crlf({R"(NetArea NETMAIL MSG\NET\)"}),
       crlf({R"(NetArea NETMAIL MSG\NET\)"}) + fresh_but({kNet}) + crlf({kNet}),
       counts(0, 0, 1, 6, 0, 0),
       {"SQUISH.CFG: Area_1 (MSG\\NET\\) is added on the path of line 1 "
        "(NETMAIL); the tosser would keep two areas in one base."}},
      {"LF line ends, a last line without one, a closing Ctrl-Z",
       nullptr,
       "EchoArea LORA MSG\\LORA -$ 1:2/3\n; note\n   \n; last\x1a\r\n\x1a",
       crlf({R"(EchoArea LORA MSG\LORA -$ 1:2/3)"}) + fresh_but({kLora}) +
           crlf({"; note", "   ", "; last"}),
       counts(0, 0, 1, 5, 0, 0),
       {}},
      {"what follows a Ctrl-Z stays after the lines added",
       nullptr,
       "EchoArea LORA MSG\\LORA -$\r\n\x1a"
       "EchoArea OLD MSG\\OLD\r\n",
       crlf({kLora}) + fresh_but({kLora}) +
           "\x1a"
           "EchoArea OLD MSG\\OLD\r\n",
       counts(0, 0, 1, 5, 0, 0),
       {"SQUISH.CFG line 2: the tosser reads no further than the Ctrl-Z on "
        "this line; what follows it is kept as it was, and the lines added "
        "go before it."}},
      {"a tag twice in the old list: the second line named",
       nullptr,
       crlf({R"(EchoArea LORA MSG\OLD -$ 1:2/3)",
             R"(EchoArea lora MSG\OLDER 1:2/4)"}),
       crlf({R"(EchoArea LORA MSG\LORA -$ 1:2/3)",
             R"(EchoArea lora MSG\OLDER 1:2/4)"}) +
           fresh_but({kLora}),
       counts(1, 1, 0, 5, 1, 0),
       {"SQUISH.CFG line 2: EchoArea lora is kept as it was; the tosser reads "
        "it with line 1 as one area stored in MSG\\OLDER (the last line's "
        "path)."}},
      {"two areas of one tag take two old lines in order",
       [](std::vector<RecordFields>* b) {
         // Same tag as area 2 in other letters, so the two areas share out the two old LORA lines
         // in order. Area 2 finds its line already right; area 8 takes the second, whose path
         // moves from MSG\X to MSG\LORA2 while its node 1:2/4 stays.
         b->push_back(area("lora", "msg\\lora2", 0x01, 8));
       },
       crlf({R"(EchoArea LORA MSG\LORA -$ 1:2/3)",
             R"(EchoArea LORA MSG\X 1:2/4)"}),
       crlf({R"(EchoArea LORA MSG\LORA -$ 1:2/3)",
             R"(EchoArea LORA MSG\LORA2 1:2/4)"}) +
           fresh_but({kLora}),
       counts(1, 1, 1, 5, 0, 0),
       {}},
      {"texts from the file are shown, control bytes as ?",
       [](std::vector<RecordFields>* b) {
         // The byte 7 stays as it is in the list and becomes a question mark only in the note. A
         // \x escape takes in all hex digits that follow it, so the letter after it here must not
         // be one of a to f.
         b->push_back(area("bad\x07tag", "MSG\\BAD", 0x01, 9, 0x02));
       },
       crlf({"EchoArea BAD\x07TAG MSG\\BAD"}),
       crlf({"; EchoArea BAD\x07TAG MSG\\BAD"}) + kFresh,
       counts(0, 0, 0, 6, 0, 1),
       {"SQUISH.CFG line 1: EchoArea BAD?TAG is commented out: area BAD?TAG "
        "is left out of the Squish list."}},
  };
}

TEST(SquishUpdate, OldListsAgainstASmallBoard) {
  for (const Case& c : cases()) {
    // Built anew for each case, since change() edits it and the next case expects the plain board.
    std::vector<RecordFields> board = small_board();
    if (c.change) {
      c.change(&board);
    }
    // A view into the case's own text, which lives as long as the loop over the table. It is set
    // only when the case has a list, so that "no list" reaches the updater as no value and not as
    // an empty text.
    std::optional<std::string_view> old;
    if (c.old) {
      old = *c.old;
    }
    SquishUpdate u = update_squish_list(old, areas_of(board), c.included);
    EXPECT_EQ(u.bytes, c.result) << c.name;
    EXPECT_EQ(counts_text(u.counts), counts_text(c.counts)) << c.name;
    EXPECT_EQ(note_texts(u), c.notes) << c.name;
    // Runs after the exact comparison and independently of it, so an expected text that was itself
    // written wrongly can still be caught.
    check_read_back(c.name, c.old, board, u.bytes, c.not_added);
    // A second run over its own result changes nothing more.
    SquishUpdate again =
        update_squish_list(u.bytes, areas_of(board), c.included);
    // The first result must be a fixed point: lines added or rewritten have to be recognised as
    // already right, and commented-out lines must not be commented out again. The included files
    // are passed again, since without them the areas they hold would be added now.
    EXPECT_EQ(again.bytes, u.bytes) << c.name << ", again";
    // Only the counts that stand for a change must be zero; already and kept may differ from the
    // first run, because lines added then are found in place now.
    EXPECT_EQ(
        again.counts.updated + again.counts.added + again.counts.commented_out,
        0)
        << c.name << ", again";
  }
}

// Without a list, the lines are exactly those each record has always got.
TEST(SquishUpdate, ANewListIsTheRecordsLines) {
  std::vector<RecordFields> board = small_board();
  // The number 40000 is above the range of a signed 16-bit integer, and the area has no tag, so
  // its default name has to be made from such a number the same way by both routes.
  board.push_back(area("", "p", 0x02, 40000));
  RecordFields zero;
  zero.fill_unused = false;
  board.push_back(zero);
  std::string lines;
  for (const RecordFields& f : board) {
    // The expected text comes from the function that writes one record's lines, called record by
    // record, so the two ways of making a list are held to each other and not to a fixed text.
    append_squish_lines(make_record(f).bytes, &lines);
  }
  SquishUpdate u = update_squish_list(std::nullopt, areas_of(board));
  EXPECT_EQ(u.bytes, lines);
  // Six lines from the small board and one from area 40000; the record left at its defaults gives
  // none.
  EXPECT_EQ(u.counts.added, 7);
  EXPECT_TRUE(u.notes.empty());
}

// The genuine board from the install kit against a list an operator keeps.
TEST(SquishUpdate, RealBoardFromTheInstallKit) {
  std::string folder = real_data_folder();
  // The data may be absent from a checkout, and then the test is reported as skipped and not as
  // failed.
  if (folder.empty()) {
    GTEST_SKIP() << "../shared/data/real is absent; real board not checked";
  }
  std::string dat = read_file(folder + "/board/SYSMSG.DAT");
  // Makes sure the file is whole records before the loop below steps through it, so that no record
  // is read past the end; the expected list is written for these five areas.
  ASSERT_EQ(dat.size(), 5 * kRecordSize);
  std::vector<SquishArea> areas;
  for (size_t at = 0; at < dat.size(); at += kRecordSize) {
    areas.push_back(
        squish_area(reinterpret_cast<const uint8_t*>(dat.data() + at)));
  }
  // One old line for each outcome: NETMAIL is found by its path, LORA is already right, GENERAL
  // has no message base path and is commented out, and BETALORA has moved and become a Squish
  // area. The fifth record has no line here and is added.
  std::string old = crlf({
      "; Squish areas of the board",
      R"(NetArea NETMAIL MSG\NET\)",
      R"(EchoArea LORA MSG\LORA -$ -p1:2/3 1:2/4 1:2/5)",
      R"(EchoArea GENERAL MSG\GENERAL 1:2/3)",
      R"(EchoArea BETALORA MSG\BETA -$m200 1:2/3 ; moved)",
  });
  SquishUpdate u = update_squish_list(old, areas);
  // BETALORA gains -$ in front of its own -$m200, which is kept because the area is now a Squish
  // one, and its node and comment stay. This makes one updated with words kept, two already right,
  // one added and one commented out.
  EXPECT_EQ(u.bytes,
            crlf({
                "; Squish areas of the board",
                R"(NetArea NETMAIL MSG\NET\)",
                R"(EchoArea LORA MSG\LORA -$ -p1:2/3 1:2/4 1:2/5)",
                R"(; EchoArea GENERAL MSG\GENERAL 1:2/3)",
                R"(EchoArea BETALORA MSG\BETALORA -$ -$m200 1:2/3 ; moved)",
                R"(EchoArea Area_2 MSG\SYSOP\ )",
            }));
  EXPECT_EQ(counts_text(u.counts), counts_text(counts(1, 1, 2, 1, 0, 1)));
  EXPECT_EQ(note_texts(u),
            std::vector<std::string>{
                "SQUISH.CFG line 4: EchoArea GENERAL is commented out: area "
                "GENERAL has no message base path."});
}

// ---- Tags two areas carry -------------------------------------------------

TEST(SquishSharedTags, OneNotePerTagTheTosserMerges) {
  // The order of the areas decides the notes: the first carrier is the one -a changes, and the
  // last line's path is where the merged area is stored. Numbers are printed as signed 16-bit
  // values, so 40000 appears as 40000 - 65536 = -25536.
  struct Shared {
    const char* name;
    // Appended behind the seven areas of the small board, so an added area comes later than the
    // one whose tag it repeats.
    std::vector<RecordFields> added;  // to the small board
    std::vector<std::string> notes;
  } cases[] = {
      {"no tag twice", {}, {}},
      {"two areas",
       {area("lora", "msg\\lora2", 0x01, 8)},
       {"Tag LORA is carried by areas 2 and 8: -a changes area 2 only; the "
        "tosser reads their lines as one area stored in MSG\\LORA2 (the last "
        "line's path)."}},
      {"three areas",
       {area("lora", "msg\\lora2", 0x01, 8),
        area("Lora", "msg\\lora3", 0x41, 40000)},
       {"Tag LORA is carried by areas 2, 8 and -25536: -a changes area 2 "
        "only; the tosser reads their lines as one area stored in MSG\\LORA3 "
        "(the last line's path)."}},
      {"echo and net areas of one tag: one note",
       {area("both", "msg\\both2", 0x03, 10)},
       {"Tag BOTH is carried by areas 7 and 10: -a changes area 7 only; the "
        "tosser reads their lines as one area stored in MSG\\BOTH2 (the last "
        "line's path)."}},
      {"a netmail area and an echo area do not merge",
       {area("lora", "msg\\mail", 0x02, 8)},
       {}},
      {"local areas: the tosser reads none",
       {area("LOCAL.CHAT", "msg\\chat2", 0x00, 8)},
       {}},
      {"left-out areas and areas without a tag count for nothing",
       {area("lora", "msg\\lora2", 0x01, 8, 0x02), area("LORA", "", 0x01, 9),
        area("", "msg\\a", 0x01, 20), area("", "msg\\b", 0x01, 20)},
       {}},
  };
  for (const Shared& c : cases) {
    std::vector<RecordFields> board = small_board();
    board.insert(board.end(), c.added.begin(), c.added.end());
    std::vector<std::string> notes;
    // The areas passed in may be gone before the loop body runs, so a SquishSharedTag must not
    // point into them.
    for (const SquishSharedTag& s : squish_shared_tags(areas_of(board))) {
      notes.push_back(squish_shared_tag_text(s, &shown));
    }
    // Compares whole lists, so a second note for one tag fails as well: BOTH is shared as an echo
    // and as a netmail area and still gets a single note.
    EXPECT_EQ(notes, c.notes) << c.name;
  }
}

}  // namespace
