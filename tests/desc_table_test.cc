#include "desclist/desc_table.h"

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "test_util.h"

namespace {

// What a lookup of `tag` in a list holding `bytes` (as on disk) gives.
struct Lookup {
  bool found;
  std::string description;
};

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
  std::string long_line = "LONG " + std::string(600, 'y') + " TAIL end";
  struct Case {
    const char* name;
    std::string list;
    const char* tag;
    bool found;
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
  };
  for (const Case& c : cases) {
    Lookup got = look_up(c.list, c.tag);
    EXPECT_EQ(got.found, c.found) << c.name;
    EXPECT_EQ(got.description, c.description) << c.name;
  }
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
    EXPECT_EQ(list.by_tag.size(), c.tags) << c.file;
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
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    size_t space = line.find(' ');
    std::string_view description;
    ASSERT_TRUE(find_description(list, line.substr(0, space), &description))
        << line;
    EXPECT_EQ(description, line.substr(space + 1, 69)) << line;
    ++lines;
  }
  EXPECT_EQ(lines, 197);
}

}  // namespace
