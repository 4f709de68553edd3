// End-to-end runs of the built binary in a scratch folder, with keys piped
// to its standard input; standard output, standard error and every file
// compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "board_bytes.h"
#include "e2e_board.h"
#include "test_util.h"

namespace {

TEST(Binary, NoArgumentsShowsUsageWaitsAndExitsOne) {
  TempDir dir;
  for (const char* keys : {"", "x"}) {
    RunResult r = run_binary(dir.path(), {}, keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string(kUsage) + kPause + kExamples);
    EXPECT_EQ(r.errors, "");
  }
}

// Asked for help or the version, the tool answers and succeeds, without
// waiting for a key.  "/?" asks for help on Windows, as its own programs
// take it; elsewhere it is no option.
TEST(Binary, HelpAndVersionAnswerWithoutPausing) {
  const std::string slash_help_alone =
      "\n?? /? not recognized\n"
      "\nNothing done: an argument was not recognized.\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output;
    std::string errors;
    int status;
  } cases[] = {
      {"--help", {"--help"}, std::string(kUsage) + kExamples, "", 0},
      {"-h", {"-h"}, std::string(kUsage) + kExamples, "", 0},
      {"-?", {"-?"}, std::string(kUsage) + kExamples, "", 0},
      {"/?",
       {"/?"},
       KORVANE_TEST_WINDOWS ? std::string(kUsage) + kExamples : "",
       KORVANE_TEST_WINDOWS ? "" : slash_help_alone,
       KORVANE_TEST_WINDOWS ? 0 : 1},
      {"/? among other arguments", {"/?", "-cX"}, "", slash_help_alone, 1},
      {"--version", {"--version"}, "korvane 1.00\n", "", 0},
      {"help among other arguments is no option",
       {"-h", "-cX"},
       "",
       "\n?? -h not recognized\n"
       "\nNothing done: an argument was not recognized.\n",
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult r = run_binary(dir.path(), c.args, "");
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_EQ(r.errors, c.errors) << c.name;
  }
}

TEST(Binary, EarlyStopsExitOneAndTouchNothing) {
  const std::string plain = shown_summary({.config = "SYSMSG.DAT"});
  const EarlyStop cases[] = {
      {"words not recognized",
       {"x", "-q", "-qfoo"},
       "y",
       "",
       "\n?? x not recognized\n\n?? -qfoo not recognized\n"
       "\nNothing done: an argument was not recognized.\n"},
      {"no -c", {"-b"}, "y", "", "\nNo config file named (-c).\n"},
      {"-x too big",
       {"-cSYSMSG.DAT", "-x70000"},
       "y",
       "",
       "\nMaximum messages (-x) must be from 0 to 32767\n"},
      {"answer n",
       {"-cSYSMSG.DAT"},
       "n",
       summary({.config = "SYSMSG.DAT"}) + "\nOperation aborted.\n",
       ""},
      {"end of input",
       {"-cSYSMSG.DAT", "-rN"},
       "",
       summary({.config = "SYSMSG.DAT", .read = "Normal"}) +
           "\nOperation aborted.\n",
       ""},
      {"no config file, named as typed",
       {"-cNoSuch.Dat"},
       "y",
       shown_summary({.config = "NoSuch.Dat"}),
       "\nUnable to open NoSuch.Dat LORA message areas configuration "
       "file (No such file or directory).\n"},
      {"no list",
       {"-csysmsg.dat", "-dnosuch.na", "-q"},
       "Y",
       shown_summary(
           {.config = "sysmsg.dat", .list = "nosuch.na", .qwk = "Filled"}),
       "\nUnable to open nosuch.na descriptions file (No such file or "
       "directory).\n"},
      // A run makes a missing index only for a file that holds a record.
      {"no index, and no whole record",
       {"-cSYSMSG.DAT"},
       "y",
       plain,
       "\nUnable to open SYSMSG.IDX index file (No such file or "
       "directory).\n",
       [](const TempDir& dir) {
         std::remove(dir.file("SYSMSG.IDX").c_str());
         write_file(dir.file("SYSMSG.DAT"),
                    read_file(dir.file("SYSMSG.DAT")).substr(0, 511));
       }},
      {"a record with no NUL in its description",
       {"-cSYSMSG.DAT"},
       "y",
       plain,
       "\nSYSMSG.DAT is not a LORA message areas configuration file "
       "(record 3).\n",
       [](const TempDir& dir) {
         std::string dat = read_file(dir.file("SYSMSG.DAT"));
         dat.replace(2 * 512, 70, std::string(70, 'D'));
         write_file(dir.file("SYSMSG.DAT"), dat);
       }},
      {"the list named as the configuration file",
       {"-cSYSMSG.DAT", "-dsysmsg.dat"},
       "y",
       shown_summary({.config = "SYSMSG.DAT", .list = "sysmsg.dat"}),
       "\nSYSMSG.DAT (-c) and sysmsg.dat (-d) are the same file.\n"},
  };
  expect_early_stops(cases);
}

TEST(Binary, AllAreasFromTheListWithSquish) {
  DemoBoard board;
  write_file(board.dir.file("squish.cfg"), "EchoArea OLD MSG\\OLD \r\n");
  RunResult r = board.run(
      {"-cSYSMSG.DAT", "-dfidonet.na", "-rN", "-q", "-ssquish.cfg"}, "y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  // Redirected, only the areas that got a description show, a line each,
  // and no carriage return.
  EXPECT_EQ(
      r.output,
      summary({.config = "SYSMSG.DAT",
               .list = "fidonet.na",
               .squish = "squish.cfg",
               .read = "Normal",
               .qwk = "Filled"}) +
          "\n"
          "FIDOSOFT.NEWS                     <- FidoNet software news"
          "                   \n"
          "HOLYSMOKE                         <- Smokers and those who put up "
          "with them  \n"
          "bbs_ads                           <- Adverts for boards"
          "                      \n"
          // Described already: the record keeps its own.
          "ANSI_ART                          <- ANSI and ASCII art"
          "                (kept)\n"
          "BBS.CHAT                          <- Talk about boards"
          "                       \n"
          "\nWriting Index. . . (& writing squish.cfg). . . Done.\n"
          // Three areas have a read level of their own.
          "\n7 of 9 areas changed (3 kept a filled field: read level; -f "
          "replaces them).\n"
          "Descriptions list fidonet.na: 5 tags found (4 written, 1 left as "
          "it was: -f replaces it), 4 not found.\n"
          "Index SYSMSG.IDX holds 9 entries (198 bytes).\n"
          "Squish list squish.cfg: 7 lines added, 1 kept as it was.\n");
  EXPECT_EQ(r.output.find('\r'), std::string::npos);

  // Records 0 to 8: netmail, the sysop's mail, FIDOSOFT.NEWS, HOLYSMOKE,
  // bbs_ads, ANSI_ART (described already), BBS.CHAT (Hudson), MONKEY_BUS and
  // LOCAL.CHAT (described already).
  std::string dat = board.dat;
  const char* descriptions[] = {nullptr,
                                nullptr,
                                "FidoNet software news",
                                "Smokers and those who put up with them",
                                "Adverts for boards",
                                nullptr,
                                "Talk about boards",
                                nullptr,
                                nullptr};
  const char* tags[] = {"",          "",           "FIDOSOFT.NEWS",
                        "HOLYSMOKE", "bbs_ads",    "ANSI_ART",
                        "BBS.CHAT",  "MONKEY_BUS", "LOCAL.CHAT"};
  for (int k = 0; k < 9; ++k) {
    if (descriptions[k]) {
      set_text(&dat, k, 0, 70, descriptions[k]);
    }
    if (dat[k * 512 + 206] == 0) {
      dat[k * 512 + 206] = 0x40;
    }
    set_text(&dat, k, 465, 13, std::string(tags[k]).substr(0, 12));
  }
  EXPECT_TRUE(board.file("SYSMSG.DAT") == dat) << "the records";
  EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat));
  // The sysop's mail is left out, and the Hudson area has no path.  The old
  // list's area, which the board does not carry, stays where it was.
  EXPECT_EQ(board.file("squish.cfg"),
            "EchoArea OLD MSG\\OLD \r\n"
            "NetArea Area_1 MSG\\NET\\ \r\n"
            "EchoArea FIDOSOFT.NEWS MSG\\FSNEWS -$\r\n"
            "EchoArea HOLYSMOKE MSG\\HOLY\\ \r\n"
            "EchoArea BBS_ADS MSG\\BBSADS -$\r\n"
            "EchoArea ANSI_ART MSG\\ANSIART\\ \r\n"
            "LocalArea MONKEY_BUS MSG\\MONKEY\\ \r\n"
            "LocalArea LOCAL.CHAT MSG\\LOCAL\\ \r\n");
  EXPECT_EQ(list_folder(board.dir.path()),
            (std::vector<std::string>{"FIDONET.NA", "SYSMSG.DAT", "SYSMSG.IDX",
                                      "squish.cfg"}));
}

TEST(Binary, SingleAreaWithAForcedDescription) {
  DemoBoard board;
  RunResult r =
      board.run({"-cSYSMSG.DAT", "-u Monkey Business ", "-amonkey_bus", "-q",
                 "-f", "-gpVa", "-x200", "-e14", "-wS", "-oA_X_A_X_A"},
                "Y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  // The search tag is shown upper-cased.
  EXPECT_EQ(r.output, summary({.config = "SYSMSG.DAT",
                               .max_messages = "200",
                               .max_age = "14",
                               .write = "Sysop",
                               .tag = "MONKEY_BUS",
                               .description = "Monkey Business",
                               .origin = "A_X_A_X_A",
                               .qwk = "Filled",
                               .flags = "P+ V- A+ G-",
                               .forced = "Yes"}) +
                          "\nWriting Index. . . Done.\n"
                          "\nMONKEY_BUS (area 8) changed.\n"
                          "Index SYSMSG.IDX holds 9 entries (198 bytes).\n");
  std::string dat = board.dat;  // MONKEY_BUS is record 7
  set_text(&dat, 7, 0, 70, "Monkey Business");
  set_text(&dat, 7, 112, 56, "A_X_A_X_A");
  set_text(&dat, 7, 465, 13, "MONKEY_BUS");
  dat.replace(7 * 512 + 217, 4, std::string("\xc8\x00\x0e\x00", 4));
  dat[7 * 512 + 211] = char(0xB0);
  dat[7 * 512 + 168] = char((dat[7 * 512 + 168] & ~0x1C) | 0x14);
  dat[7 * 512 + 463] = char(dat[7 * 512 + 463] & ~0x01);
  EXPECT_TRUE(board.file("SYSMSG.DAT") == dat) << "the records";
  EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat));
}

// A tag that no record carries, or that the list lacks, is a value the run
// cannot use: it used to be found only after the prompt, once the backup,
// the index and the Squish list had been replaced.
TEST(Binary, TagsNotFoundAreRefusedBeforeThePrompt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"not in the config file",
       {"-cSYSMSG.DAT", "-aNOSUCH", "-rN"},
       "\nUnable to locate tag NOSUCH in config file SYSMSG.DAT\n"},
      {"not in the list",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-aMONKEY_BUS", "-rN"},
       "\nUnable to locate tag MONKEY_BUS in descriptions file FIDONET.NA\n"},
  };
  for (const Case& c : cases) {
    DemoBoard board;
    RunResult r = board.run(c.args, "y");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos) << c.name;
    EXPECT_EQ(r.errors, c.message) << c.name;
    EXPECT_EQ(board.file("SYSMSG.DAT"), board.dat) << c.name;
    EXPECT_EQ(board.file("SYSMSG.IDX"), board.idx) << c.name;
    EXPECT_EQ(
        list_folder(board.dir.path()),
        (std::vector<std::string>{"FIDONET.NA", "SYSMSG.DAT", "SYSMSG.IDX"}))
        << c.name;
  }
}

// The genuine board from the install kit, which comes without an index,
// with a short list of its tags: a listing and a preview say the index is
// to be made, and the first run makes it.
TEST(Binary, RealBoardFromTheInstallKit) {
  std::string folder = real_data_folder();
  if (folder.empty()) {
    GTEST_SKIP() << "../shared/data/real is absent; real board not checked";
  }
  std::string dat = read_file(folder + "/board/SYSMSG.DAT");
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), dat);
  write_file(dir.file("LIST.NA"),
             "GENERAL General chat\r\nlora LORA support\r\n");
  const std::vector<std::string> args = {"-cSYSMSG.DAT", "-dLIST.NA", "-q",
                                         "-f", "-ssq.cfg"};
  auto before = snapshot(dir);
  RunResult r = run_binary(dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "\nSYSMSG.IDX does not exist; a run creates it.\n");
  std::vector<std::string> look = args;
  look.push_back("-n");
  r = run_binary(dir.path(), look, "");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("\nIndex SYSMSG.IDX would be created with 5 entries "
                          "(110 bytes).\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(snapshot(dir), before);

  r = run_binary(dir.path(), args, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(
      r.output.find("\nGENERAL                           <- General chat"),
      std::string::npos);
  EXPECT_NE(
      r.output.find("\nLORA                              <- LORA support"),
      std::string::npos);
  EXPECT_NE(r.output.find("\nIndex SYSMSG.IDX was created with 5 entries "
                          "(110 bytes).\n"),
            std::string::npos)
      << r.output;
  std::string after = read_file(dir.file("SYSMSG.DAT"));
  ASSERT_EQ(after.size(), dat.size());
  // The byte after GENERAL's NUL inside its tag field survives.
  EXPECT_EQ(after[2 * 512 + 205], dat[2 * 512 + 205]);
  EXPECT_NE(dat[2 * 512 + 205], 0);
  for (size_t i = 0; i < after.size(); ++i) {
    size_t o = i % 512;
    bool owned = o < 70 || (o >= 465 && o < 478);  // description, QWK tag
    if (!owned) {
      ASSERT_EQ(after[i], dat[i]) << "offset " << i;
    }
  }
  EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(after));
  EXPECT_EQ(read_file(dir.file("sq.cfg")),
            "NetArea Area_1 MSG\\NET\\ \r\n"
            "EchoArea Area_2 MSG\\SYSOP\\ \r\n"
            "EchoArea LORA MSG\\LORA -$\r\n"
            "EchoArea BETALORA MSG\\BETALORA -$\r\n");
  r = run_binary(dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
  EXPECT_EQ(r.errors, "") << "the index describes the records";
}

// A TAB in a description from the list is written as a space: the board's
// menus would show it as a glyph.
TEST(Binary, TabsInDescriptionsAreWrittenAsSpaces) {
  DemoBoard board;
  write_file(board.dir.file("TABS.NA"), "HOLYSMOKE Smokers\tcorner\r\n");
  RunResult r = board.run({"-cSYSMSG.DAT", "-dTABS.NA", "-aHOLYSMOKE"}, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  std::string dat = board.dat;  // HOLYSMOKE is record 3
  set_text(&dat, 3, 0, 70, "Smokers corner");
  EXPECT_TRUE(board.file("SYSMSG.DAT") == dat) << "the records";
}

// An existing Squish list is updated in place: the operator's links,
// options and comments stay, a path or storage the records now say is
// followed, and what the run does to a line it does not simply rewrite is
// said before the prompt.  The list used to be replaced whole, losing every
// downlink and the netmail area's name.
TEST(Binary, TheSquishListKeepsWhatTheOperatorWrote) {
  const std::string old_list =
      "; FidoNet echoes\r\n"
      "NetArea NETMAIL MSG\\NET\\\r\n"
      "EchoArea FIDOSOFT.NEWS MSG\\FSNEWS -$ -p1:2/3 1:2/4 1:2/5 ; "
      "downlinks\r\n"
      "\r\n"
      "EchoArea HOLYSMOKE MSG\\HOLY\\ -$m500 1:2/4\r\n"
      "EchoArea BBS.CHAT MSG\\CHAT\\ 1:2/4\r\n"
      "EchoArea MONKEY_BUS MSG\\MONKEY\\ 1:2/9\r\n"
      "EchoArea PASSTHRU OUT\\PASS -0 1:2/4\r\n";
  const std::string notes =
      "\nSQUISH.CFG line 5: -$m500 dropped: HOLYSMOKE is stored as *.MSG.\n"
      "\nSQUISH.CFG line 6: EchoArea BBS.CHAT is commented out: area BBS.CHAT "
      "has no message base path.\n"
      "\nSQUISH.CFG line 7: EchoArea MONKEY_BUS is kept as it was; area "
      "MONKEY_BUS now gives a LocalArea line, and the tosser still takes "
      "MONKEY_BUS as an echo area until that line goes.\n";
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "previewed" : "run");
    DemoBoard board;
    write_file(board.dir.file("SQUISH.CFG"), old_list);
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = board.run(args, "y");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, notes);
    if (preview) {
      EXPECT_NE(r.output.find("Squish list SQUISH.CFG: 1 line would be "
                              "updated in place (1 with words kept), 2 already "
                              "as the records say, 4 added, 2 kept as they "
                              "were, 1 commented out.\n"),
                std::string::npos)
          << r.output;
      EXPECT_EQ(board.file("SQUISH.CFG"), old_list);
      continue;
    }
    EXPECT_EQ(board.file("SQUISH.CFG"),
              "; FidoNet echoes\r\n"
              "NetArea NETMAIL MSG\\NET\\\r\n"
              "EchoArea FIDOSOFT.NEWS MSG\\FSNEWS -$ -p1:2/3 1:2/4 1:2/5 ; "
              "downlinks\r\n"
              "\r\n"
              "EchoArea HOLYSMOKE MSG\\HOLY\\ 1:2/4\r\n"
              "; EchoArea BBS.CHAT MSG\\CHAT\\ 1:2/4\r\n"
              "EchoArea MONKEY_BUS MSG\\MONKEY\\ 1:2/9\r\n"
              "EchoArea PASSTHRU OUT\\PASS -0 1:2/4\r\n"
              "EchoArea BBS_ADS MSG\\BBSADS -$\r\n"
              "EchoArea ANSI_ART MSG\\ANSIART\\ \r\n"
              "LocalArea MONKEY_BUS MSG\\MONKEY\\ \r\n"
              "LocalArea LOCAL.CHAT MSG\\LOCAL\\ \r\n");
    // A second run finds the list as the records say and leaves it so.
    std::string once = board.file("SQUISH.CFG");
    r = board.run(args, "y");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(board.file("SQUISH.CFG"), once);
  }
}

// The tosser's whole configuration as -s: its own lines stay as they are,
// the areas a file it includes holds are not added again, a DupeArea's path
// takes no area, and the lines added follow the last area line.  Such a
// configuration used to be refused.
TEST(Binary, TheTossersWholeConfigurationIsUpdated) {
  const std::string old_list =
      "Address 1:2/3\r\n"
      "Include AREAS.CFG\r\n"
      "BadArea BAD_MSGS MSG\\BAD\\\r\n"
      "EchoArea FIDOSOFT.NEWS MSG\\FSNEWS -$\r\n"
      "Routing ROUTE.CFG\r\n";
  const std::string included =
      "EchoArea BBS_ADS MSG\\BBSADS -$ 1:2/4\r\n"
      "DupeArea DUPES MSG\\ANSIART\r\n";
  const std::string notes =
      "\nSQUISH.CFG line 2: BBS_ADS is in AREAS.CFG (line 1); its EchoArea "
      "line is not added again.\n"
      "\nAREAS.CFG line 2: area ANSI_ART (MSG\\ANSIART\\) is not added: its "
      "path is the DupeArea's.\n";
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "previewed" : "run");
    DemoBoard board;
    write_file(board.dir.file("SQUISH.CFG"), old_list);
    write_file(board.dir.file("AREAS.CFG"), included);
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-sSQUISH.CFG"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = board.run(args, "y");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, notes);
    EXPECT_EQ(board.file("AREAS.CFG"), included) << "never written";
    if (preview) {
      EXPECT_NE(r.output.find("Squish list SQUISH.CFG: 1 line would already "
                              "be as the records say, 4 added.\n"),
                std::string::npos)
          << r.output;
      EXPECT_EQ(board.file("SQUISH.CFG"), old_list);
      continue;
    }
    EXPECT_EQ(board.file("SQUISH.CFG"),
              "Address 1:2/3\r\n"
              "Include AREAS.CFG\r\n"
              "BadArea BAD_MSGS MSG\\BAD\\\r\n"
              "EchoArea FIDOSOFT.NEWS MSG\\FSNEWS -$\r\n"
              "NetArea Area_1 MSG\\NET\\ \r\n"
              "EchoArea HOLYSMOKE MSG\\HOLY\\ \r\n"
              "LocalArea MONKEY_BUS MSG\\MONKEY\\ \r\n"
              "LocalArea LOCAL.CHAT MSG\\LOCAL\\ \r\n"
              "Routing ROUTE.CFG\r\n");
  }
}

// Two areas whose tags differ only in case give the tosser one area, and -a
// finds the first only: the run and the preview say so before the prompt,
// and the listing after its table, also with -a.  Nothing said so.
TEST(Binary, ATagOfTwoAreasIsSaid) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"run", {"-cSYSMSG.DAT", "-sSQUISH.CFG"}},
      {"preview", {"-cSYSMSG.DAT", "-sSQUISH.CFG", "-n"}},
      {"listing", {"-cSYSMSG.DAT", "-l"}},
      {"listing of the one area", {"-cSYSMSG.DAT", "-l", "-aholysmoke"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoBoard board;
    std::string dat = board.dat;
    // Area 6 (ANSI_ART) takes the tag of area 4 in other letters.
    std::string tag = "holysmoke";
    dat.replace(5 * 512 + 171, tag.size() + 1, tag + '\0');
    write_file(board.dir.file("SYSMSG.DAT"), dat);
    // An index of these records: the listing has nothing to say of it.
    write_file(board.dir.file("SYSMSG.IDX"), expected_index(dat));
    RunResult r = board.run(c.args, "y");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors,
              "\nTag HOLYSMOKE is carried by areas 4 and 6: -a changes area 4 "
              "only; the tosser reads their lines as one area stored in "
              "MSG\\ANSIART\\ (the last line's path).\n");
  }
}

// Several lists: each is read in the order given, a tag takes its
// description from the first list that has it, and each list counts the
// areas it described; the tags no list had are counted once.  A second -d
// used to replace the first in silence.
TEST(Binary, SeveralListsTheFirstThatHasATagGivesIt) {
  DemoBoard board;
  // HOLYSMOKE is in both lists, so the first gives it; MONKEY_BUS and
  // LOCAL.CHAT only in the second.  LOCAL.CHAT keeps its own description.
  write_file(board.dir.file("BACKBONE.NA"),
             "HOLYSMOKE Another line for the same tag\r\n"
             "MONKEY_BUS Business of monkeys\r\n"
             "LOCAL.CHAT Chat on the board\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"previewed", {"-cSYSMSG.DAT", "-dFIDONET.NA", "-dBACKBONE.NA", "-n"}},
      {"run", {"-cSYSMSG.DAT", "-dFIDONET.NA", "-d", "BACKBONE.NA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = board.run(c.args, "y");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.output.find("\nDescriptions (-d): FIDONET.NA, BACKBONE.NA\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(
                  "Descriptions list FIDONET.NA: 5 tags found (4 written, 1 "
                  "left as it was: -f replaces it).\n"
                  "Descriptions list BACKBONE.NA: 2 tags found (1 written, 1 "
                  "left as it was: -f replaces it); 2 not found in any "
                  "list.\n"),
              std::string::npos)
        << r.output;
  }
  std::string dat = board.file("SYSMSG.DAT");
  auto description = [&dat](int area) {
    std::string d = dat.substr(size_t(area - 1) * 512, 70);
    return d.substr(0, d.find('\0'));
  };
  EXPECT_EQ(description(4), "Smokers and those who put up with them");
  EXPECT_EQ(description(8), "Business of monkeys");
  EXPECT_EQ(description(9), "Local chat");
}

// The lists are checked as one list is: the same list named twice is one
// file named twice, and -a needs a list that has the tag.
TEST(Binary, SeveralListsAreCheckedEachAndAll) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {"the same list twice",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-dfidonet.na"},
       "\nFIDONET.NA (-d) and fidonet.na (-d) are the same file.\n"},
      {"a tag no list has",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-dBACKBONE.NA", "-aMONKEY_BUS"},
       "\nUnable to locate tag MONKEY_BUS in descriptions file FIDONET.NA, "
       "BACKBONE.NA\n"},
      {"a second list missing",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-dNOSUCH.NA"},
       "\nUnable to open NOSUCH.NA descriptions file (No such file or "
       "directory).\n"},
  };
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preview ? ", previewed" : ""));
      DemoBoard board;
      write_file(board.dir.file("BACKBONE.NA"), "LOCAL.CHAT Chat\r\n");
      std::vector<std::string> args = c.args;
      if (preview) {
        args.push_back("-n");
      }
      auto before = snapshot(board.dir);
      RunResult r = board.run(args, "y");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, c.errors);
      EXPECT_EQ(snapshot(board.dir), before);
    }
  }
}

}  // namespace
