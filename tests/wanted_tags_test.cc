#include "desclist/wanted_tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"

namespace {

// A table of `tags`, each added in turn; every add must succeed.
WantedTags table_of(const std::vector<std::string>& tags) {
  WantedTags table;
  // The size passed counts repeats too, so it may be more than the entries that result: three
  // spellings of one tag ask for 3 and fill 1.
  reset_wanted_tags(&table, tags.size());
  for (const std::string& tag : tags) {
    Problem p = add_wanted_tag(&table, tag);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so don't
    // compile in a function that returns a table.
    EXPECT_FALSE(p) << shown(tag) << ": " << p.reason;
  }
  return table;
}

// Gives every entry of the table a description naming its key, as a scan
// would give it the description of its line.
void describe_every_entry(WantedTags* table) {
  for (auto& [key, entry] : table->entries) {
    set_found_description(table, &entry, "entry " + std::string(key.upper), 0);
  }
}

// A key holds a to z as A to Z and every other byte as it is, whichever of
// the 256 bytes it is.
TEST(WantedTags, EveryByteIsKeyedAsUpperCasingMakesIt) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(key_byte(char(c)), upper_ascii(char(c))) << "byte " << c;
  }
  EXPECT_EQ(key_byte('q'), 'Q');
  EXPECT_EQ(key_byte('Q'), 'Q');
  EXPECT_EQ(key_byte('\xe9'), '\xe9');
}

TEST(WantedTags, TagsDifferingOnlyInCaseShareOneEntry) {
  struct Case {
    const char* name;
    // A hex escape takes in as many hex digits as follow it, so "\xe9T" is the two bytes 0xE9 and
    // T. A letter from A to F in place of the T would become part of the escape.
    std::vector<std::string> tags;
    size_t entries;
    // Tags that are accepted but get no entry. For {"", "A"} both adds succeed, yet only "A" is an
    // entry and the empty tag is counted here.
    size_t unmatchable;
  } cases[] = {
      {"one tag", {"FIDO.NEWS"}, 1, 0},
      {"the same tag twice", {"FIDO.NEWS", "FIDO.NEWS"}, 1, 0},
      {"upper and lower case", {"fido.news", "FIDO.NEWS", "Fido.News"}, 1, 0},
      {"bytes over 0x7F never fold", {"\xe9T", "\xc9T"}, 2, 0},
      {"a longer tag is another tag", {"AB", "ABC", "ab"}, 2, 0},
      {"an empty tag is taken and never matches", {"", "A"}, 1, 1},
      {"a tag holding a space", {"A B", "A"}, 1, 1},
      {"a tag holding a tab", {"A\tB"}, 0, 1},
      {"a vertical tab is not a blank", {"A\vB"}, 1, 0},
  };
  for (const Case& c : cases) {
    WantedTags table = table_of(c.tags);
    EXPECT_EQ(table.entries.size(), c.entries) << c.name;
    EXPECT_EQ(table.unmatchable, c.unmatchable) << c.name;
  }
}

TEST(WantedTags, LooksUpWithoutRegardToTheCaseOfLetters) {
  struct Case {
    const char* name;
    const char* added;
    const char* looked_up;
    bool found;
  } cases[] = {
      {"same", "HOLYSMOKE", "HOLYSMOKE", true},
      {"lower case looked up", "HOLYSMOKE", "holysmoke", true},
      {"lower case added", "bbs_ads", "BBS_ADS", true},
      {"mixed", "Bbs.Chat", "bBS.cHAT", true},
      {"0xE9 is not 0xC9", "\xe9T", "\xc9T", false},
      {"a prefix is another tag", "HOLYSMOKE", "HOLY", false},
      {"an extension is another tag", "HOLY", "HOLYSMOKE", false},
      {"a trailing blank never matches", "HOLY", "HOLY ", false},
      {"a tag with a space never matches", "A B", "A B", false},
      {"the empty tag never matches", "", "", false},
      {"35 bytes", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678",
       "abcdefghijklmnopqrstuvwxyz012345678", true},
      {"36 bytes looked up", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", false},
      {"eight bytes", "ABCDEFGH", "abcdefgh", true},
      {"nine bytes, not eight", "ABCDEFGHI", "abcdefgh", false},
  };
  for (const Case& c : cases) {
    WantedTags table = table_of({c.added});
    describe_every_entry(&table);
    std::string_view got;
    EXPECT_EQ(find_wanted_description(table, c.looked_up, &got), c.found)
        << c.name;
    if (c.found) {
      ASSERT_EQ(table.entries.size(), 1u) << c.name;
      EXPECT_EQ(got, "entry " + std::string(table.entries.begin()->first.upper))
          << c.name;
    }
  }
}

TEST(WantedTags, RefusesTagsTooLongAndTooMany) {
  WantedTags table;
  // The expected size is no limit: a table reset for 0 still takes tags.
  reset_wanted_tags(&table, 0);
  Problem p = add_wanted_tag(&table, std::string(35, 'T'));
  EXPECT_FALSE(p) << p.reason;
  p = add_wanted_tag(&table, std::string(36, 'T'));
  EXPECT_TRUE(p);
  EXPECT_NE(p.reason.find("longer than 35"), std::string::npos) << p.reason;

  // Resetting must also drop the 35-byte tag added above; were it kept, the table would be full
  // one tag before the loop ends.
  reset_wanted_tags(&table, 10);
  for (size_t i = 0; i < kMostAreas; ++i) {
    p = add_wanted_tag(&table, "T" + std::to_string(i));
    ASSERT_FALSE(p) << i << ": " << p.reason;
  }
  // A tag already held is no new entry, even at the limit.
  p = add_wanted_tag(&table, "t0");
  EXPECT_FALSE(p) << p.reason;
  p = add_wanted_tag(&table, "ONE.MORE");
  EXPECT_TRUE(p);
  EXPECT_NE(p.reason.find("32767"), std::string::npos) << p.reason;
  // The refused tag has left no entry behind.
  EXPECT_EQ(table.entries.size(), kMostAreas);
}

// A table grown from nothing, and one sized ahead, hold every tag with its
// own description, and nothing else.
TEST(WantedTags, EveryTagOfALargeTableIsFound) {
  struct Case {
    const char* name;
    size_t tags;
    size_t expected;  // what the table is sized for at first
  } cases[] = {
      {"grown from nothing", 32767, 0},
      {"sized ahead", 32767, 32767},
      {"eight tags, grown from nothing", 8, 0},
      {"nine tags, one more", 9, 0},
  };
  for (const Case& c : cases) {
    WantedTags table;
    reset_wanted_tags(&table, c.expected);
    for (size_t i = 0; i < c.tags; ++i) {
      // Added as "Echo.5" but expected below as "entry ECHO.5", so this also checks that keys are
      // held in upper case.
      Problem p = add_wanted_tag(&table, "Echo." + std::to_string(i));
      ASSERT_FALSE(p) << c.name << ": " << p.reason;
    }
    ASSERT_EQ(table.entries.size(), c.tags) << c.name;
    std::string_view got;
    // Nothing is found before a description is.
    EXPECT_FALSE(find_wanted_description(table, "ECHO.0", &got)) << c.name;
    describe_every_entry(&table);
    for (size_t i = 0; i < c.tags; ++i) {
      std::string tag = "ECHO." + std::to_string(i);
      ASSERT_TRUE(find_wanted_description(table, tag, &got))
          << c.name << ": " << tag;
      // Each tag finds its own entry.
      ASSERT_EQ(got, "entry " + tag) << c.name << ": " << tag;
    }
    // The first number not added: with 8 tags, ECHO.0 to ECHO.7 are held and ECHO.8 must miss.
    EXPECT_FALSE(
        find_wanted_description(table, "ECHO." + std::to_string(c.tags), &got))
        << c.name;
    EXPECT_EQ(found_description_count(table), c.tags) << c.name;
  }
}

// A tag added again, in any case, takes back the room its key took; the
// keys of the tags around it stay whole, whether the table was sized for
// them, for fewer, or for none, and after the table is moved.
TEST(WantedTags, RepeatedTagsLeaveTheOtherKeysWhole) {
  const std::vector<std::string> tags = {
      "one",       "ONE",
      "Two",       "one",
      "three",     "TWO",
      "Four.Area", "four.area",
      "five",      "THREE",
      "six",       "A",
      "a",         "SEVEN.IS.THE.LAST.TAG.OF.35.BYTES.X"};
  const std::vector<std::string> distinct = {
      "ONE",  "TWO", "THREE", "FOUR.AREA",
      "FIVE", "SIX", "A",     "SEVEN.IS.THE.LAST.TAG.OF.35.BYTES.X"};
  struct Case {
    const char* name;
    size_t expected;
    bool moved;
  } cases[] = {
      {"sized for every tag", 14, false},
      {"sized for three", 3, false},
      {"sized for none", 0, false},
      {"sized for every tag, then moved", 14, true},
      {"sized for three, then moved", 3, true},
  };
  for (const Case& c : cases) {
    WantedTags added;
    reset_wanted_tags(&added, c.expected);
    for (const std::string& tag : tags) {
      Problem p = add_wanted_tag(&added, tag);
      ASSERT_FALSE(p) << c.name << ": " << p.reason;
    }
    std::optional<WantedTags> moved;
    if (c.moved) {
      moved.emplace(std::move(added));
    }
    WantedTags& table = c.moved ? *moved : added;
    ASSERT_EQ(table.entries.size(), distinct.size()) << c.name;
    describe_every_entry(&table);
    for (const std::string& tag : distinct) {
      std::string lower = tag;
      for (char& ch : lower) {
        ch = lower_ascii(ch);
      }
      for (const std::string& looked_up : {tag, lower}) {
        std::string_view got;
        ASSERT_TRUE(find_wanted_description(table, looked_up, &got))
            << c.name << ": " << looked_up;
        EXPECT_EQ(got, "entry " + tag) << c.name << ": " << looked_up;
      }
    }
  }
}

// A tag looked up where a list line holds it, in any case and up to the
// byte that ends it, finds the entry its upper-cased bytes key, and no
// other.
TEST(WantedTags, ATagWhereALineHoldsItFindsItsEntry) {
  WantedTags table = table_of({"ECHO.1", "Echo.12", "\xe9T", "A"});
  struct Case {
    const char* name;
    std::string line;
    const char* key;  // null when no entry is found
    size_t size;
  } cases[] = {
      {"a space ends it", "echo.1 Desc", "ECHO.1", 6},
      {"a tab ends it", "Echo.1\tDesc", "ECHO.1", 6},
      {"a line feed ends it", "ECHO.1\n", "ECHO.1", 6},
      {"a carriage return ends it", "eCHO.1\r\n", "ECHO.1", 6},
      {"a NUL ends it", std::string("echo.1\0x", 8), "ECHO.1", 6},
      {"a longer tag", "echo.12 Desc", "ECHO.12", 7},
      {"a longer tag not wanted", "echo.123 Desc", nullptr, 8},
      {"a shorter one not wanted", "echo. Desc", nullptr, 5},
      {"0xE9 as it is", "\xe9t Desc", "\xe9T", 2},
      {"0xC9 is not 0xE9", "\xc9T Desc", nullptr, 2},
      {"one byte", "a\n", "A", 1},
      {"a vertical tab ends the bytes taken", "A\vB", "A", 1},
  };
  for (const Case& c : cases) {
    ListedTag tag = listed_tag_at(c.line.c_str());
    EXPECT_EQ(tag.bytes.size(), c.size) << c.name;
    EXPECT_EQ(tag.bytes.data(), c.line.c_str()) << c.name;
    WantedEntry* want = c.key ? find_wanted_entry(&table, c.key) : nullptr;
    if (c.key) {
      ASSERT_NE(want, nullptr) << c.name;
    }
    EXPECT_EQ(find_wanted_entry(&table, tag), want) << c.name;
  }
}

TEST(WantedTags, ClearingForgetsTheDescriptionsAndKeepsTheTags) {
  WantedTags table = table_of({"ONE", "TWO"});
  WantedEntry* one = find_wanted_entry(&table, "ONE");
  WantedEntry* two = find_wanted_entry(&table, "TWO");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  set_found_description(&table, two, "Second", 0);
  std::string_view got;
  ASSERT_TRUE(find_wanted_description(table, "two", &got));
  EXPECT_EQ(got, "Second");
  EXPECT_FALSE(find_wanted_description(table, "one", &got));
  clear_found_descriptions(&table, 0);
  EXPECT_FALSE(find_wanted_description(table, "two", &got));
  EXPECT_EQ(found_description_count(table), 0u);
  EXPECT_EQ(table.entries.size(), 2u);
  set_found_description(&table, one, std::string(80, 'd'), 0);
  ASSERT_TRUE(find_wanted_description(table, "ONE", &got));
  EXPECT_EQ(got, std::string(69, 'd')) << "cut to the record's 69";
}

TEST(WantedTags, AnEmptyTableFindsNothing) {
  // A table that was only constructed must already be fit for lookups, with no reset before them.
  WantedTags never_reset;
  std::string_view got;
  EXPECT_FALSE(find_wanted_description(never_reset, "TAG", &got));
  WantedTags table;
  reset_wanted_tags(&table, 100);
  EXPECT_FALSE(find_wanted_description(table, "TAG", &got));
}

}  // namespace
