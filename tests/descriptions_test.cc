#include "descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "record/coding.h"

namespace {

std::string told(const std::optional<FoundDescription>& f) {
  if (!f) {
    return "nothing";
  }
  return "\"" + shown(f->text) + "\" from list " + std::to_string(f->list) +
         (f->cut ? ", cut" : "");
}

bool same(const std::optional<FoundDescription>& a,
          const std::optional<FoundDescription>& b) {
  return a.has_value() == b.has_value() &&
         (!a || (a->text == b->text && a->list == b->list && a->cut == b->cut));
}

// The lists of a run over records tagged `tags`, each taken in turn as the
// checks before the prompt take them, and the descriptions `described`
// found for some of them as a scan finds them: list 1 cuts the second.
DescriptionLists taken(const std::vector<std::string>& tags,
                       const std::vector<std::string>& described) {
  RunSettings s;
  s.list_paths = {"ONE.NA", "TWO.NA"};
  DescriptionLists lists;
  Problem p = start_wanted_tags(s, tags.size(), &lists);
  EXPECT_FALSE(p) << p.reason;
  for (const std::string& tag : tags) {
    uint8_t record[kRecordSize] = {};
    encode_text(record, kTag, tag, kTag.width);
    EXPECT_TRUE(want_tag_of(record, &lists, &p)) << tag << ": " << p.reason;
  }
  for (size_t i = 0; i < described.size(); ++i) {
    WantedEntry* entry =
        find_wanted_entry(&lists.tags, upper_cased(described[i]));
    EXPECT_NE(entry, nullptr) << described[i];
    if (entry) {
      set_found_description(&lists.tags, entry, "Area " + described[i],
                            uint16_t(i % 2), i == 1);
    }
  }
  return lists;
}

// A record's description found through what was kept for the record is
// what looking its tag up gives, and so is one asked for under another
// record's number or a number no record has.
TEST(Descriptions, ARecordsEntryGivesWhatItsTagGives) {
  const std::vector<std::string> tags = {
      "FIDO.NEWS",  "fido.news", "Local.Chat", "",          "A B",
      "NOT.LISTED", "BBS_ADS",   "x",          "Other.Area"};
  const std::vector<std::string> described = {"FIDO.NEWS", "LOCAL.CHAT",
                                              "BBS_ADS", "X", "OTHER.AREA"};
  DescriptionLists lists = taken(tags, described);
  ASSERT_EQ(lists.record_tags.size(), tags.size());
  struct Case {
    const char* name;
    size_t record;
    std::string tag;
    bool found;
  } cases[] = {
      {"its own record", 0, "FIDO.NEWS", true},
      {"a record of the same tag in other case", 1, "fido.news", true},
      {"its record, the tag in other case", 2, "LOCAL.CHAT", true},
      {"cut by its list", 2, "Local.Chat", true},
      {"an empty tag", 3, "", false},
      {"a tag holding a blank", 4, "A B", false},
      {"a tag no list describes", 5, "NOT.LISTED", false},
      {"another record's number", 5, "BBS_ADS", true},
      {"an empty tag's record, a tag described", 3, "X", true},
      {"a tag described, another record's number", 0, "LOCAL.CHAT", true},
      {"a tag not described, another record's number", 0, "NOT.LISTED", false},
      {"a number no record has", 99, "BBS_ADS", true},
      {"as long as the record's tag, in other case, and another tag", 2,
       "other.area", true},
      {"as long as the record's tag, in other case, and not wanted", 2,
       "local.chaz", false},
      {"a tag of no record", 6, "NO.SUCH.TAG", false},
  };
  for (const Case& c : cases) {
    std::optional<FoundDescription> by_record = look_up(lists, c.record, c.tag);
    EXPECT_EQ(by_record.has_value(), c.found)
        << c.name << ": " << told(by_record);
    EXPECT_TRUE(same(by_record, look_up(lists, c.tag)))
        << c.name << ": " << told(by_record) << " against "
        << told(look_up(lists, c.tag));
  }
  // What the entries hold is what was found.
  std::optional<FoundDescription> cut = look_up(lists, 2, "Local.Chat");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->text, "Area LOCAL.CHAT");
  EXPECT_EQ(cut->list, 1u);
  EXPECT_TRUE(cut->cut);
  std::optional<FoundDescription> whole = look_up(lists, 6, "bbs_ads");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->text, "Area BBS_ADS");
  EXPECT_EQ(whole->list, 0u);
  EXPECT_FALSE(whole->cut);
}

// With -a only the search tag is wanted: no record's tag is kept, and a
// record's number finds what the tag finds.
TEST(Descriptions, TheSearchTagKeepsNoRecordsEntry) {
  RunSettings s;
  s.list_paths = {"ONE.NA"};
  s.search_tag = "FIDO.NEWS";
  s.search_tag_text = "FIDO.NEWS";
  DescriptionLists lists;
  Problem p = start_wanted_tags(s, 3, &lists);
  ASSERT_FALSE(p) << p.reason;
  uint8_t record[kRecordSize] = {};
  encode_text(record, kTag, "OTHER", kTag.width);
  ASSERT_TRUE(want_tag_of(record, &lists, &p)) << p.reason;
  EXPECT_TRUE(lists.record_tags.empty());
  set_found_description(&lists.tags,
                        find_wanted_entry(&lists.tags, "FIDO.NEWS"), "News", 0);
  std::optional<FoundDescription> found = look_up(lists, 0, "fido.news");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text, "News");
  EXPECT_FALSE(look_up(lists, 0, "OTHER"));
}

}  // namespace
