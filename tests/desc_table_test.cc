/*
 * Checks how build_desc_list turns a list's text into a table of tags and how find_description
 * answers from that table. A test fills DescList::text, builds, and then looks tags up; after the
 * text is replaced, the list is built again before the next lookup. Expected answers come from
 * hand-written cases, from the separate line-by-line search in scan, and from real lists when
 * their folder is present. Besides the answers, several tests compare list.tags with the number of
 * different tags, which shows up a repeated tag that was given a second place.
 */
#include "desclist/desc_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "platform/text_file.h"
#include "test_util.h"

namespace {

// What a lookup of `tag` in a list holding `bytes` (as on disk) gives.
struct Lookup {
  bool found;
  // The cases expect this to be empty whenever found is false, so a failed lookup must not leave
  // text behind.
  std::string description;
};

// Bytes pass through platform::to_text before the build, so cases with CR LF or Ctrl-Z describe a
// file as it lies on disk. Tests that skip this call hand the table text that counts as converted
// already. The description is copied into a std::string because list is local, and a view into
// anything it owns would not outlive the return.
Lookup look_up(const std::string& bytes, const std::string& tag) {
  DescList list;
  list.text = bytes;
  platform::to_text(&list.text);
  build_desc_list(&list);
  std::string_view description;
  bool found = find_description(list, tag, &description);
  return {found, std::string(description)};
}

TEST(DescList, LinesAgainstTheWantedTag) {
  std::string long_description(100, 'x');
  // 614 characters with 600 of them in one word, so that a reader working in pieces of 511 would
  // start a second piece inside the line. TAIL must then not be taken for the tag of a line of its
  // own.
  std::string long_line = "LONG " + std::string(600, 'y') + " TAIL end";
  struct Case {
    const char* name;
    // Lists that hold a NUL are built with an explicit length, since a plain literal would end at
    // the first NUL. Literals are split after \x1a because a hex escape takes in every hex digit
    // that follows, and the next letters, B and C, are such digits.
    std::string list;
    const char* tag;
    bool found;
    // At most 69 characters, cut after the line has been trimmed. With 68 x's, a blank and a y,
    // the text is 70 long and the cut keeps the blank as character 69; with 68 x's and five
    // blanks, trimming comes first and leaves 68.
    std::string description;
  } cases[] = {
      {"plain", "HOLYSMOKE Holy smoke\n", "HOLYSMOKE", true, "Holy smoke"},
      {"two spaces", "TAG  Some Area\n", "TAG", true, "Some Area"},
      {"tab before the description", "TAG\tSome Area\n", "TAG", true,
       "Some Area"},
      {"tabs and blanks", "AGN_HUB\t\t     Agoranet Hub Stats\r\n", "AGN_HUB",
       true, "Agoranet Hub Stats"},
      {"tab, then spaces inside", "TAG\tSome Area Here\n", "TAG", true,
       "Some Area Here"},
      {"tag alone", "TAG\nTAG   \n", "TAG", false, ""},
      {"lower-case tag in the list", "netmail\t\tnetmail base\n", "NETMAIL",
       true, "netmail base"},
      {"lower-case tag wanted", "NETMAIL Net\n", "netmail", true, "Net"},
      {"only a to z fold", "\xe9T One\n", "\xc9T", false, ""},
      {"first line wins", "DUP First\nDUP Second\n", "DUP", true, "First"},
      {"first line wins across case", "dup First\nDUP Second\n", "DUP", true,
       "First"},
      {"leading white space", "  \t TAG Desc  \n", "TAG", true, "Desc"},
      {"long description cut to 69", "TAG " + long_description + "\n", "TAG",
       true, std::string(69, 'x')},
      {"empty list", "", "TAG", false, ""},
      {"only empty lines", "\n\r\n \n", "TAG", false, ""},
      {"CR LF", "A One\r\nB Two\r\n", "B", true, "Two"},
      {"Ctrl-Z ends the list",
       "A One\n\x1a"
       "B Two\n",
       "B", false, ""},
      {"line cut short by Ctrl-Z",
       "A One\nB Two\x1a"
       "C Three\n",
       "B", true, "Two"},
      {"last line without a line end", "A One\nB Two", "B", true, "Two"},
      {"line over 511 characters", long_line + "\nNEXT Fine\n", "LONG", true,
       std::string(600, 'y').substr(0, 69)},
      {"no tag from a long line's continuation", long_line + "\n", "TAIL",
       false, ""},
      {"NUL ends a line's text", std::string("A B\0C D\n", 8), "A", true, "B"},
      {"exact length", "T " + std::string(69, 'z') + "\n", "T", true,
       std::string(69, 'z')},
      {"tag with a trailing blank never matches", "TAG Desc\n", "TAG ", false,
       ""},
      {"empty tag never matches", " Desc\n\tDesc\n", "", false, ""},
      {"vertical tab is not a separator", "TAG\vDesc\n", "TAG", false, ""},
      {"comment-like lines are just lines", "; Area list\nArea FSX 0 ! x\n",
       "AREA", true, "FSX 0 ! x"},
      {"NUL right after the tag", std::string("TAG\0 Desc\nTAG Later\n", 20),
       "TAG", true, "Later"},
      {"NUL between the blank and the description",
       std::string("TAG \0Desc\nTAG Later\n", 20), "TAG", true, "Later"},
      {"NUL inside the description", std::string("TAG De\0sc\n", 10), "TAG",
       true, "De"},
      {"blank before a NUL is trimmed", std::string("TAG De \0sc\n", 11), "TAG",
       true, "De"},
      {"NUL in the last line, without a line end", std::string("TAG Desc\0", 9),
       "TAG", true, "Desc"},
      {"a tag alone never wins over a later line", "TAG\nTAG \t\nTAG Later\n",
       "TAG", true, "Later"},
      {"a shorter tag is another tag", "AB One\nABC Two\n", "ABC", true, "Two"},
      {"a longer tag is another tag", "ABC Two\nAB One\n", "AB", true, "One"},
      {"a prefix of a tag is not found", "ABC Two\n", "AB", false, ""},
      {"a tag's extension is not found", "AB One\n", "ABC", false, ""},
      {"wanted tag holding the blank and the next word", "TAG X Desc\n",
       "TAG X", false, ""},
      {"wanted tag holding a tab", "TAG\tX Desc\n", "TAG\tX", false, ""},
      {"vertical tab inside a tag", "A\vB Desc\n", "a\vb", true, "Desc"},
      {"byte 0xA0 is not a blank", "TAG\xa0X Desc\n", "TAG\xa0x", true, "Desc"},
      {"byte 0xA0 does not end a tag", "TAG\xa0X Desc\n", "TAG", false, ""},
      {"form feed and vertical tab trimmed", "\f\vTAG \vDesc\f\v\n", "TAG",
       true, "Desc"},
      {"blank kept where the cut falls inside the description",
       "T " + std::string(68, 'x') + " y\n", "T", true,
       std::string(68, 'x') + " "},
      {"blanks after a long description trimmed before the cut",
       "T " + std::string(68, 'x') + "     \n", "T", true,
       std::string(68, 'x')},
      {"line end inside the first 69 characters", "T ab\nU cd\n", "T", true,
       "ab"},
      {"tag that is a whole line's text", "\n\nTAG\n", "TAG", false, ""},
      {"white space only", " \t\v\f", "", false, ""},
      {"single line of one byte each", "A B", "a", true, "B"},
  };
  for (const Case& c : cases) {
    Lookup got = look_up(c.list, c.tag);
    EXPECT_EQ(got.found, c.found) << c.name;
    EXPECT_EQ(got.description, c.description) << c.name;
  }
}

// A slot's hash only narrows the search; the tags themselves decide.  The
// pairs below were searched out to share a hash, and the first assertions
// keep them doing so should the hash ever change.
TEST(DescList, TagsOfEqualHashAreToldApart) {
  // Each pair defeats a different shortcut in comparing tags. Tags of one length differ only in
  // their bytes; with JCLLTB and JCLLTB_, a comparison that stops at the end of the shorter one
  // would call them equal.
  struct Pair {
    const char* name;
    const char* a;
    const char* b;
  } pairs[] = {
      {"same length", "1H1AAAAA", "TZKCAAAA"},
      {"one a prefix of the other", "JCLLTB", "JCLLTB_"},
      {"one the other, a blank and more", "LDHMT9", "LDHMT9 1"},
  };
  // ASSERT ends the test here if a pair no longer collides, as the cases below would then pass
  // without reaching the comparison they are meant for.
  for (const Pair& p : pairs) {
    ASSERT_EQ(desc_tag_hash(p.a), desc_tag_hash(p.b)) << p.name;
  }
  struct Case {
    const char* name;
    std::string list;
    const char* tag;
    // In the last case the wanted LDHMT9 1 equals the first eight bytes of the line, is followed
    // by a blank and has the hash of the real tag, LDHMT9. It must still fail, because a tag ends
    // at the first blank; matching bytes over the wanted length is not enough.
    bool found;
    std::string description;
  } cases[] = {
      {"same length, the other wanted", "1H1AAAAA One\n", "TZKCAAAA", false,
       ""},
      {"same length, both in the list", "1H1AAAAA One\nTZKCAAAA Two\n",
       "tzkcaaaa", true, "Two"},
      {"same length, both in the list, the first wanted",
       "1H1AAAAA One\nTZKCAAAA Two\n", "1h1aaaaa", true, "One"},
      {"the wanted tag longer", "JCLLTB One\n", "JCLLTB_", false, ""},
      {"the wanted tag shorter", "JCLLTB_ One\n", "JCLLTB", false, ""},
      {"both in the list, the longer wanted", "JCLLTB One\nJCLLTB_ Two\n",
       "JCLLTB_", true, "Two"},
      {"both in the list, the shorter wanted", "JCLLTB_ Two\nJCLLTB One\n",
       "JCLLTB", true, "One"},
      {"the wanted tag running into the description", "LDHMT9 1 Desc\n",
       "LDHMT9 1", false, ""},
  };
  for (const Case& c : cases) {
    Lookup got = look_up(c.list, c.tag);
    EXPECT_EQ(got.found, c.found) << c.name;
    EXPECT_EQ(got.description, c.description) << c.name;
  }
  // Two full pairs and LDHMT9 make five tags. The partner LDHMT9 1 cannot join them, since a tag
  // in a list never holds a blank. A build that took equal hashes for equal tags would count
  // three.
  DescList list;
  list.text = "1H1AAAAA a\nTZKCAAAA b\nJCLLTB c\nJCLLTB_ d\nLDHMT9 e\n";
  build_desc_list(&list);
  EXPECT_EQ(list.tags, 5u) << "each tag of a pair counted";
}

// What a scan of `text` from its first line gives for `tag`, written
// separately from the table: the line up to a NUL and trimmed, the tag up
// to the first space or tab.
bool scan(const std::string& text, const std::string& tag,
          std::string* description) {
  // Works directly on the text and shares no step with the table's build, so a mistake there is
  // not repeated here. The description is written only when a line matches.
  size_t pos = 0;
  while (pos < text.size()) {
    // Without a further line end, find gives npos and min turns it into the text's size. The next
    // pos is then one past the size, which ends the loop.
    size_t end = std::min(text.find('\n', pos), text.size());
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // The cut at the NUL comes before the trimming, so that blanks just before the NUL count as
    // trailing: "TAG De \0sc" gives "De". Without a NUL, npos keeps the whole line.
    line = line.substr(0, line.find('\0'));
    trim_leading(trim_trailing(line));
    size_t gap = line.find_first_of(" \t");
    // A tag alone has no gap left once the line is trimmed, so the search moves on and a later
    // line of the same tag can still win. A line that has a gap starts with a non-blank, which is
    // why an empty tag finds nothing.
    if (gap != std::string::npos &&
        equal_ignoring_case(line.substr(0, gap), tag)) {
      // Only the first separator is skipped by the + 1; further blanks go with trim_leading.
      // Something always remains, because the line's trailing blanks went before the gap was
      // looked for.
      std::string found = line.substr(gap + 1);
      *description = trim_leading(found).substr(0, 69);
      return true;
    }
  }
  return false;
}

// Lists of short lines drawn from bytes that matter to the table (blanks,
// line ends, NULs, letters of both cases, a byte over 0x7F), looked up with
// the first word of every line, as it stands and with its case swapped.
TEST(DescList, MixedListsAgreeWithAScan) {
  // The blank and the line end stand twice to double their odds. Two line ends in 16 entries give
  // one about every eight bytes, so lines stay short and the same tags come up again and again.
  // There is no hidden terminator: the one NUL is an entry like the rest.
  const char alphabet[] = {'a',  'A',  'b',  'B',  ' ',  ' ',    '\t',   '\n',
                           '\n', '\0', '\v', '\f', '\r', '\xe1', '\xc1', 'x'};
  struct Case {
    const char* name;
    uint32_t seed;
    size_t bytes;
  } cases[] = {
      {"a few lines", 1, 60},
      {"some hundred lines", 2, 2000},
      {"thousands of bytes, the table growing", 3, 8000},
  };
  for (const Case& c : cases) {
    uint32_t state = c.seed;
    std::string text;
    for (size_t i = 0; i < c.bytes; ++i) {
      // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same list on every
      // run, so a failure can be repeated.
      state = state * 1103515245u + 12345u;
      // The upper half of the state is used because the low bits of such a generator repeat after
      // a few steps. From seed 1 the first state is 1103527590; shifted by 16 that is 16838, and
      // modulo 16 it is 6, the tab.
      text += alphabet[(state >> 16) % sizeof alphabet];
    }
    DescList list;
    list.text = text;
    build_desc_list(&list);
    size_t pos = 0;
    int hits = 0;
    // With <= a text that ends in a line end gets one more round at pos == size, which looks up an
    // empty word; scan and the table have to agree on that too.
    while (pos <= text.size()) {
      size_t end = std::min(text.find('\n', pos), text.size());
      // Unlike scan, this does not cut the line at a NUL, so some words hold one. Such words are
      // wanted tags that no line can give, and they test the refusal as well as the match.
      std::string word = text.substr(pos, end - pos);
      trim_leading(word);
      word = word.substr(0, word.find_first_of(" \t"));
      std::string swapped = word;
      for (char& ch : swapped) {
        // A letter that is its own upper case becomes lower, another becomes upper: A gives a, and
        // x gives X. Bytes that are not ASCII letters stay as they are.
        ch = ch == upper_ascii(ch) ? lower_ascii(ch) : upper_ascii(ch);
      }
      for (const std::string& tag : {word, swapped}) {
        std::string want;
        bool wanted = scan(text, tag, &want);
        std::string_view got;
        ASSERT_EQ(find_description(list, tag, &got), wanted)
            << c.name << ": tag \"" << shown(tag) << "\"";
        // The text is compared only for a found tag; what got holds after a failed lookup is left
        // open here.
        if (wanted) {
          EXPECT_EQ(got, want) << c.name << ": tag \"" << shown(tag) << "\"";
          ++hits;
        }
      }
      pos = end + 1;
    }
    // The lists must hold found tags for the comparison to mean much.
    EXPECT_GT(hits, 0) << c.name;
  }
}

// A list long enough to make the table grow several times keeps every tag,
// each once, with its first line's description.
TEST(DescList, GrowingTableKeepsEveryTagOnce) {
  struct Case {
    const char* name;
    int lines;
  } cases[] = {
      {"one line", 1},
      {"twelve lines, what the smallest table holds", 12},
      {"thirteen lines", 13},
      {"sixteen lines", 16},
      {"seventeen lines", 17},
      {"a hundred thousand lines", 100000},
  };
  for (const Case& c : cases) {
    // line(3, "First") gives "Area.3", a tab, "First description of 3" and a line end. The word
    // passed as copy is what tells the two rounds apart.
    auto line = [](int i, const char* copy) {
      return "Area." + std::to_string(i) + "\t" + copy + " description of " +
             std::to_string(i) + "\n";
    };
    DescList list;
    for (int i = 0; i < c.lines; ++i) {
      list.text += line(i, "First");
    }
    // The second round repeats each tag c.lines lines after its first, when the table already
    // holds them all. An entry lost while the table grew would let the second copy in, and the
    // description or the count would show it.
    for (int i = 0; i < c.lines; ++i) {
      list.text += line(i, "Second");
    }
    build_desc_list(&list);
    EXPECT_EQ(list.tags, size_t(c.lines)) << c.name;
    // At most four fifths of the slots may be taken. Twelve tags fit in 16 slots, as 60 <= 64, but
    // thirteen need more, as 65 > 64; a hundred thousand need at least 125000.
    EXPECT_LE(list.tags * 5, list.slots.size() * 4) << c.name;
    for (int i = 0; i < c.lines; ++i) {
      // Takes the expected text from the same lambda: what follows the tab, less the line end that
      // pop_back removes. Even the longest is far below 69 characters, so no cut applies.
      std::string want = line(i, "First");
      want = want.substr(want.find('\t') + 1);
      want.pop_back();
      std::string_view got;
      ASSERT_TRUE(find_description(list, "AREA." + std::to_string(i), &got))
          << c.name << ": line " << i;
      ASSERT_EQ(got, want) << c.name << ": line " << i;
    }
    // Two near misses: the number just past the last one, and the beginning that all the tags
    // share.
    std::string_view got;
    EXPECT_FALSE(
        find_description(list, "AREA." + std::to_string(c.lines), &got))
        << c.name;
    EXPECT_FALSE(find_description(list, "AREA.", &got)) << c.name;
  }
}

// The first line of a tag wins however many lines lie between it and the
// next line of the tag.
TEST(DescList, FirstLineWinsAtAnyDistance) {
  struct Case {
    const char* name;
    int between;  // lines of other tags between the two lines of the tag
  } cases[] = {
      {"next line", 0},       {"one line between", 1}, {"14 between", 14},
      {"15 between", 15},     {"16 between", 16},      {"17 between", 17},
      {"1000 between", 1000},
  };
  for (const Case& c : cases) {
    DescList list;
    list.text = "DUP First\n";
    for (int i = 0; i < c.between; ++i) {
      list.text += "OTHER" + std::to_string(i) + " Other\n";
    }
    list.text += "dup Second\n";
    // These tags arrive after both DUP lines, so a table that is still filling up must carry the
    // first line's entry along without swapping it for the second's.
    for (int i = 0; i < 40; ++i) {
      list.text += "AFTER" + std::to_string(i) + " After\n";
    }
    build_desc_list(&list);
    std::string_view got;
    ASSERT_TRUE(find_description(list, "Dup", &got)) << c.name;
    EXPECT_EQ(got, "First") << c.name;
    // DUP counts once for its two lines. With 14 lines between, that makes 1 + 14 + 40 = 55.
    EXPECT_EQ(list.tags, size_t(1 + c.between + 40)) << c.name;
  }
}

// How many tags a list has: each tag once, whatever the case of its letters,
// and no line that gives no description.
TEST(DescList, TagsAreCountedOnce) {
  struct Case {
    const char* name;
    std::string list;
    // For the case with a NUL, the first line is cut to a bare A, which has no description, so
    // only B counts.
    size_t tags;
  } cases[] = {
      {"empty list", "", 0},
      {"one line", "A One\n", 1},
      {"same tag twice", "A One\nA Two\n", 1},
      {"same tag in both cases", "abc One\nABC Two\naBc Three\n", 1},
      {"lines without a description", "A\nB \nC\t\n\n", 0},
      {"a NUL before the description", std::string("A \0One\nB Two\n", 14), 1},
      {"bytes over 0x7F never fold", "\xe1 One\n\xc1 Two\n", 2},
      {"different tags", "A One\nB Two\nAB Three\n", 3},
  };
  for (const Case& c : cases) {
    DescList list;
    list.text = c.list;
    build_desc_list(&list);
    EXPECT_EQ(list.tags, c.tags) << c.name;
  }
}

// A list built again from another text answers from that text alone.
TEST(DescList, BuildingAgainReplacesTheTable) {
  DescList list;
  list.text = "OLD Old area\nBOTH Old both\n";
  build_desc_list(&list);
  list.text = "BOTH New both\nNEW New area\n";
  // The two texts name three different tags between them. A second build that added to the first
  // table would end with three and still find OLD.
  build_desc_list(&list);
  std::string_view got;
  EXPECT_FALSE(find_description(list, "OLD", &got));
  ASSERT_TRUE(find_description(list, "BOTH", &got));
  EXPECT_EQ(got, "New both");
  ASSERT_TRUE(find_description(list, "NEW", &got));
  EXPECT_EQ(got, "New area");
  EXPECT_EQ(list.tags, 2u);
}

// An unbuilt list knows no tag.
TEST(DescList, UnbuiltListFindsNothing) {
  DescList list;
  list.text = "TAG Desc\n";
  std::string_view got;
  EXPECT_FALSE(find_description(list, "TAG", &got));
}

// The real lists of the networks: every tag line gives its description.
TEST(DescList, RealNetworkListsGiveEveryTag) {
  std::string folder = real_data_folder();
  if (folder.empty()) {
    GTEST_SKIP() << "../shared/data/real is absent; real lists not checked";
  }
  struct Case {
    const char* file;
    const char* tag;
    const char* description;
    // The count for the whole file, so rows that name the same file repeat it. The DN-ADMI
    // description is exactly 69 characters, the longest that a lookup gives.
    size_t tags;
  } cases[] = {
      {"agoranet.na", "AGN_HUB", "Agoranet Hub Stats", 10},
      {"araknet-msg.na", "ARK_SYSOP", "Araknet: Test/Sysop Discussion", 9},
      {"araknet-msg.na", "ARK_CDEALS", "Araknet: Cyber Deals", 9},
      {"dorenet-msg.na", "NETMAIL",
       "netmail base (send test mail to your uplink)", 15},
      {"dorenet-msg.na", "DN-ADMI",
       "Manditory - Administrative (No users) Sysop-Co only private base test",
       15},
      {"zer0net-msg.na", "0N-WAREZ",
       "Zer0net - Warez scene, cracking, file requests/sharing", 9},
      {"fsxnet-2018.na", "FSX_MYS", "Mystic BBS Discussions + Support", 2},
      {"araknet-file.na", "ARK_MOD", "BBS Mod releases", 3},
      {"retronet-msg.na", "RTN_EMULATE", "Emulating Retro Systems", 18},
      {"fsxnet-2025.na", "FSX_DAT", "InterBBS Data", 13},
      {"fidonet-z1-vision3.na", "4DOS", "Expand DOS with extra features", 197},
  };
  for (const Case& c : cases) {
    std::string bytes = read_file(folder + "/lists/" + c.file);
    DescList list;
    list.text = bytes;
    platform::to_text(&list.text);
    build_desc_list(&list);
    EXPECT_EQ(list.tags, c.tags) << c.file;
    std::string_view description;
    ASSERT_TRUE(find_description(list, c.tag, &description)) << c.file;
    EXPECT_EQ(description, c.description) << c.file;
  }
}

// Every line of the backbone list is found, with the text after its tag.
TEST(DescList, EveryLineOfTheBackboneListIsFound) {
  std::string folder = real_data_folder();
  if (folder.empty()) {
    GTEST_SKIP() << "../shared/data/real is absent; real lists not checked";
  }
  std::string bytes = read_file(folder + "/lists/fidonet-z1-vision3.na");
  DescList list;
  list.text = bytes;
  platform::to_text(&list.text);
  build_desc_list(&list);
  size_t pos = 0;
  int lines = 0;
  // Walks the raw bytes, not the converted text, and relies on every line ending in LF, the last
  // one included, because pos steps over that byte.
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    size_t space = line.find(' ');
    std::string_view description;
    ASSERT_TRUE(find_description(list, line.substr(0, space), &description))
        << line;
    // Nothing is trimmed on this side, so the check also rests on the file having a single space
    // after each tag and no blanks at the ends of its lines.
    EXPECT_EQ(description, line.substr(space + 1, 69)) << line;
    ++lines;
  }
  // Shows that the loop ran over the whole file. The test above expects 197 tags in this list too,
  // so no tag repeats and each line can be held to its own text.
  EXPECT_EQ(lines, 197);
}

}  // namespace
