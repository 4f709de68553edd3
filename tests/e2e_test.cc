// End-to-end runs of the built binary in a scratch folder, with keys piped
// to its standard input; standard output and every file compared byte for
// byte.
#include <gtest/gtest.h>

#include <cstring>

#include "board_bytes.h"
#include "test_util.h"

namespace {

const std::string kDemo = KORVANE_SOURCE_DIR "/demo";

const char kUsage[] =
    "\nUsage: Korvane [options]\n"
    "\nOptions:  -d<descriptions_file_name>"
    "\n          -c<config_file_path_name>"
    "\n          -r<read_access_level> .... T,L,N,P etc."
    "\n          -w<write_access_level> ... T,L,N,P etc."
    "\n          -x<maximum messages> ....."
    "\n          -e<maximum age> .........."
    "\n          -a<tag> .................. search for & only apply to tag"
    "\n          -q ....................... apply QWK tag"
    "\n          -f ....................... forced write"
    "\n          -s ....................... write Squish.Cfg"
    "\n          -g ....................... flag P(or)V (and) A,G"
    "\n          -n ....................... preview changes, write nothing"
    "\n          -l ....................... list areas, change nothing"
    "\n          \"-udescription to use\" ... use supplied description (quoted)"
    "\n          \"-odefault origin line\" .. must be in double quotes\n"
    "\nNOTE: To allow spaces in the -u and -o arguments the ENTIRE string"
    "\n      (including the -o or -u) MUST be enclosed in double quotation "
    "marks.\n";
const char kPause[] = "\n[Press any key]";
const char kExamples[] =
    "\n\nExamples:\n"
    "\nKorvane -cD:LORASYSMSG.DAT -dD:NETFIDONET.NA -rN -wS -q \"-oA_X_A_X_A\""
    "\n[Uses D:NETFIDONET.NA, writes to D:LORASYSMSG.DAT, sets read access"
    "\n to Normal and write access to Sysop, fills QWK tag with echoarea tag, "
    "fills"
    "\n any empty origin fields with \"A_X_A_X_A\"]\n"
    "\nKorvane -cSYSMSG.DAT -dFIDONET.NA -aHOLYSMOKE"
    "\n[Uses SYSMSG.DAT and searches FIDONET.NA for tag HOLYSMOKE and applies"
    "\n the description (if) found]\n"
    "\nKorvane -cSYSMSG.DAT \"-uMonkey Business\" -aMONKEY_BUS -q -f"
    "\n[Uses SYSMSG.DAT and applies the description \"Monkey Business\" to the"
    "\n area MONKEY_BUS and fills the QWK tag - will write to fields even if"
    "\n they aren't empty]\n";

// The banner and summary for the given summary values, in line order:
// config, list, squish, max msgs, max age, read, write, tag, desc, origin,
// qwk, flags, forced write.
std::string summary(const std::vector<std::string>& v) {
  const char* labels[] = {
      "\nConfig. File (-c): ", "\nDescriptions (-d): ", "\n  Squish.Cfg (-s): ",
      "\n  Max. Msgs. (-x): ", "\n    Max. Age (-e): ", "\n Read Access (-r): ",
      "\nWrite Access (-w): ", "\n  Search Tag (-a): ", "\nForced Desc. (-u): ",
      "\n Origin Line (-o): ", "\n     QWK Tag (-q): ", "\n       Flags (-g): ",
      "\nForced Write (-f): "};
  std::string text =
      "\nKorvane v1.00 - the Korvane developers\n\nCompiled <date>\n";
  for (size_t i = 0; i < v.size(); ++i) {
    text += labels[i] + v[i];
  }
  return text + "\n\nOkay to continue? \n";
}

const std::string kNU = "[Not Used]";
const std::string kBlankLine = "\r" + std::string(79, ' ') + "\n";

// The demo board copied into a scratch folder.
struct DemoBoard {
  TempDir dir;
  std::string dat, idx, na;
  DemoBoard() {
    dat = read_file(kDemo + "/SYSMSG.DAT");
    idx = read_file(kDemo + "/SYSMSG.IDX");
    na = read_file(kDemo + "/FIDONET.NA");
    write_file(dir.file("SYSMSG.DAT"), dat);
    write_file(dir.file("SYSMSG.IDX"), idx);
    write_file(dir.file("FIDONET.NA"), na);
  }
  RunResult run(const std::vector<std::string>& args, const std::string& keys) {
    RunResult r = run_binary(dir.path(), args, keys);
    r.output = mask_build_date(r.output);
    return r;
  }
  std::string file(const char* name) { return read_file(dir.file(name)); }
};

// Sets a text field of record `k` in `bytes`, NUL-filled to `width`.
void set_text(std::string* bytes, int k, size_t offset, size_t width,
              const std::string& text) {
  std::string field = text + std::string(width - text.size(), '\0');
  bytes->replace(size_t(k) * 512 + offset, width, field);
}

TEST(Binary, NoArgumentsShowsUsageWaitsAndExitsOne) {
  TempDir dir;
  for (const char* keys : {"", "x"}) {
    RunResult r = run_binary(dir.path(), {}, keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string(kUsage) + kPause + kExamples);
  }
}

// Asked for help or the version, the tool answers and succeeds, without
// waiting for a key.
TEST(Binary, HelpAndVersionAnswerWithoutPausing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output;
    int status;
  } cases[] = {
      {"--help", {"--help"}, std::string(kUsage) + kExamples, 0},
      {"-h", {"-h"}, std::string(kUsage) + kExamples, 0},
      {"-?", {"-?"}, std::string(kUsage) + kExamples, 0},
      {"--version", {"--version"}, "korvane 1.00\n", 0},
      {"help among other arguments is no option",
       {"-h", "-cX"},
       "\n?? -h not recognized\n",
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult r = run_binary(dir.path(), c.args, "");
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(r.output, c.output) << c.name;
    } else {
      EXPECT_EQ(r.output.substr(0, c.output.size()), c.output) << c.name;
    }
  }
}

TEST(Binary, EarlyStopsExitOneAndTouchNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    std::string output;
  } cases[] = {
      {"no -c",
       {"x", "-b"},
       "y",
       "\n?? x not recognized\n\n?? -b not recognized\n"
       "\nNo config file named (-c).\n"},
      {"-x too big",
       {"-cSYSMSG.DAT", "-x70000"},
       "y",
       "\nMaximum messages (-x) must be from 0 to 32767\n"},
      {"answer n",
       {"-cSYSMSG.DAT"},
       "n",
       summary({"SYSMSG.DAT", kNU, kNU, kNU, kNU, kNU, kNU, kNU, kNU, kNU, kNU,
                "[Not Set]", "Only if empty"}) +
           "\nOperation aborted.\n"},
      {"end of input",
       {"-cSYSMSG.DAT", "-rN"},
       "",
       summary({"SYSMSG.DAT", kNU, kNU, kNU, kNU, "Normal", kNU, kNU, kNU, kNU,
                kNU, "[Not Set]", "Only if empty"}) +
           "\nOperation aborted.\n"},
      {"no config file",
       {"-cNOSUCH.DAT"},
       "y",
       summary({"NOSUCH.DAT", kNU, kNU, kNU, kNU, kNU, kNU, kNU, kNU, kNU, kNU,
                "[Not Set]", "Only if empty"}) +
           "\nUnable to open NOSUCH.DAT LORA message areas configuration "
           "file.\n"},
      {"no list",
       {"-csysmsg.dat", "-dnosuch.na", "-q"},
       "Y",
       summary({"SYSMSG.DAT", "NOSUCH.NA", kNU, kNU, kNU, kNU, kNU, kNU, kNU,
                kNU, "Filled", "[Not Set]", "Only if empty"}) +
           "\nUnable to open NOSUCH.NA descriptions file.\n"},
  };
  for (const Case& c : cases) {
    DemoBoard board;
    RunResult r = board.run(c.args, c.keys);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_EQ(board.file("SYSMSG.DAT"), board.dat) << c.name;
    EXPECT_EQ(board.file("SYSMSG.IDX"), board.idx) << c.name;
    EXPECT_EQ(
        list_folder(board.dir.path()),
        (std::vector<std::string>{"FIDONET.NA", "SYSMSG.DAT", "SYSMSG.IDX"}))
        << c.name;
  }
}

TEST(Binary, AllAreasFromTheListWithSquish) {
  DemoBoard board;
  write_file(board.dir.file("squish.cfg"), "old\r\n");
  RunResult r = board.run(
      {"-cSYSMSG.DAT", "-dfidonet.na", "-rN", "-q", "-ssquish.cfg"}, "y");
  EXPECT_EQ(r.status, 0);
  std::string pad33(33, ' ');
  EXPECT_EQ(
      r.output,
      summary({"SYSMSG.DAT", "FIDONET.NA", "SQUISH.CFG", kNU, kNU, "Normal",
               kNU, kNU, kNU, kNU, "Filled", "[Not Set]", "Only if empty"}) +
          "\n\r" + pad33 + "\r" + pad33 +
          "\rFIDOSOFT.NEWS                     <- FidoNet software news"
          "                   \n"
          "\rHOLYSMOKE                         <- Smokers and those who put up "
          "with them  \n"
          "\rbbs_ads                           <- Adverts for boards"
          "                      \n"
          "\rANSI_ART                          <- ANSI and ASCII art"
          "                      \n"
          "\rBBS.CHAT                          <- Talk about boards"
          "                       \n"
          "\rMONKEY_BUS                       \rLOCAL.CHAT                     "
          "  " +
          kBlankLine +
          "Writing Index. . . (& writing SQUISH.CFG). . . Done.\n");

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
  EXPECT_EQ(board.file("SYSMSG.DAT"), dat);
  EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat));
  // The sysop's mail is left out, and the Hudson area has no path.
  EXPECT_EQ(board.file("squish.cfg"),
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
  EXPECT_EQ(r.output, summary({"SYSMSG.DAT", kNU, kNU, "200", "14", kNU,
                               "Sysop", "MONKEY_BUS", "Monkey Business",
                               "A_X_A_X_A", "Filled", "P+ V- A+ G-", "Yes"}) +
                          kBlankLine + "Writing Index. . . Done.\n");
  std::string dat = board.dat;  // MONKEY_BUS is record 7
  set_text(&dat, 7, 0, 70, "Monkey Business");
  set_text(&dat, 7, 112, 56, "A_X_A_X_A");
  set_text(&dat, 7, 465, 13, "MONKEY_BUS");
  dat.replace(7 * 512 + 217, 4, std::string("\xc8\x00\x0e\x00", 4));
  dat[7 * 512 + 211] = char(0xB0);
  dat[7 * 512 + 168] = char((dat[7 * 512 + 168] & ~0x1C) | 0x14);
  dat[7 * 512 + 463] = char(dat[7 * 512 + 463] & ~0x01);
  EXPECT_EQ(board.file("SYSMSG.DAT"), dat);
  EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat));
}

TEST(Binary, TagsNotFoundEndTheRunWithStatusTwo) {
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
    EXPECT_EQ(r.status, 2) << c.name;
    size_t prompt = r.output.find("Okay to continue? \n");
    ASSERT_NE(prompt, std::string::npos) << c.name;
    EXPECT_EQ(r.output.substr(prompt + 19),
              c.message + kBlankLine + "Writing Index. . . Done.\n")
        << c.name;
    EXPECT_EQ(board.file("SYSMSG.DAT"), board.dat) << c.name;
    EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(board.dat)) << c.name;
  }
}

// The genuine board from the install kit, with a short list of its tags.
TEST(Binary, RealBoardFromTheInstallKit) {
  std::string folder = real_data_folder();
  if (folder.empty()) {
    GTEST_SKIP() << "../shared/data/real is absent; real board not checked";
  }
  std::string dat = read_file(folder + "/board/SYSMSG.DAT");
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), dat);
  write_file(dir.file("SYSMSG.IDX"), "");
  write_file(dir.file("LIST.NA"),
             "GENERAL General chat\r\nlora LORA support\r\n");
  RunResult r = run_binary(
      dir.path(), {"-cSYSMSG.DAT", "-dLIST.NA", "-q", "-f", "-ssq.cfg"}, "y");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.output.find("\rGENERAL                           <- General chat"),
      std::string::npos);
  EXPECT_NE(
      r.output.find("\rLORA                              <- LORA support"),
      std::string::npos);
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
}

}  // namespace
