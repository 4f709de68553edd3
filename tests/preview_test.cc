// The runs that change nothing: a preview (-n) shows what a run would do
// and writes nothing; a listing (-l) shows the areas.  Both run the built
// binary on a scratch copy of the demo board.  The preview against a run's
// flock is in preview_posix_test.cc.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "board_bytes.h"
#include "fault_env.h"
#include "platform/console.h"
#include "preview_board.h"
#include "run.h"
#include "test_util.h"

namespace {

// What the preview printed after its own first line, which comes after the
// checks of the files, where a run's prompt would be.
std::string after_notice(const std::string& output) {
  const std::string kNotice = "\n\nPreview: nothing will be written.\n";
  size_t at = output.find(kNotice);
  return at == std::string::npos ? "<no notice>\n" + output
                                 : output.substr(at + kNotice.size());
}

const std::vector<std::string> kFullRun = {"-cSYSMSG.DAT", "-dFIDONET.NA",
                                           "-rN", "-q", "-sSQUISH.CFG"};

// The preview writes nothing at all, and names exactly the areas that the
// real run then changes, with the counts of what it leaves.
TEST(Preview, WritesNothingAndNamesTheAreasARunChanges) {
  Board board;
  auto before = snapshot(board.dir);
  std::vector<std::string> args = kFullRun;
  args.push_back("-n");
  RunResult preview = run_binary(board.dir.path(), args, "");
  EXPECT_EQ(preview.status, 0) << preview.errors;
  EXPECT_EQ(preview.errors, "");
  EXPECT_EQ(snapshot(board.dir), before) << "bytes, inodes and times";
  EXPECT_EQ(preview.output.find("Okay to continue?"), std::string::npos);

  std::set<int> named;
  std::regex heading("\n[^ \n]+ \\(area ([0-9]+)\\)\n");
  std::string text = after_notice(preview.output);
  for (std::sregex_iterator it(text.begin(), text.end(), heading), end;
       it != end; ++it) {
    named.insert(std::stoi((*it)[1]));
  }

  RunResult real = run_binary(board.dir.path(), kFullRun, "y");
  ASSERT_EQ(real.status, 0) << real.errors;
  // Up to where the run asks, the preview shows what the run shows.
  std::string asked = real.output.substr(0, real.output.find("\n\nOkay"));
  EXPECT_EQ(preview.output.substr(0, asked.size()), asked);
  EXPECT_EQ(preview.output.substr(asked.size(), 36),
            "\n\nPreview: nothing will be written.\n");
  std::string old_dat = before["SYSMSG.DAT"].bytes;
  std::string new_dat = read_file(board.dir.file("SYSMSG.DAT"));
  ASSERT_EQ(new_dat.size(), old_dat.size());
  std::set<int> changed;
  for (size_t k = 0; k * 512 < old_dat.size(); ++k) {
    if (old_dat.substr(k * 512, 512) != new_dat.substr(k * 512, 512)) {
      changed.insert(int(k) + 1);  // the demo numbers its areas from 1
    }
  }
  EXPECT_EQ(named, changed);
  EXPECT_FALSE(changed.empty());

  std::string squish = read_file(board.dir.file("SQUISH.CFG"));
  auto lines_of = [&](const std::string& kind) {
    size_t n = 0;
    for (size_t at = 0; (at = squish.find(kind, at)) != std::string::npos;
         ++at) {
      n += at == 0 || squish[at - 1] == '\n';
    }
    return std::to_string(n);
  };
  size_t areas = old_dat.size() / 512;
  // Three areas have a read level the run keeps.
  EXPECT_NE(text.find("\n" + std::to_string(changed.size()) + " of " +
                      std::to_string(areas) +
                      " areas would change (3 would keep a filled field: "
                      "read level; -f replaces them).\n"),
            std::string::npos)
      << text;
  // The demo board's index holds no entry of its records yet.
  EXPECT_NE(text.find("Index SYSMSG.IDX would hold " + std::to_string(areas) +
                      " entries (" + std::to_string(areas * 22) +
                      " bytes); it does not describe the records now (" +
                      std::to_string(areas) + " of " + std::to_string(areas) +
                      " entries differ).\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")).size(), areas * 22);
  // The old list's one line, an area the board does not carry, is kept;
  // every line of the run's is added after it.
  long added = std::stol(lines_of("EchoArea")) +
               std::stol(lines_of("NetArea")) +
               std::stol(lines_of("LocalArea")) - 1;
  EXPECT_NE(text.find("Squish list SQUISH.CFG: " + std::to_string(added) +
                      " lines would be added, 1 kept as it was.\n"),
            std::string::npos)
      << text;
}

// A run ends with the count its preview shows, in the past tense: the same
// figures, from one text.
TEST(Preview, ARunCountsWhatItsPreviewCounted) {
  // The tense of each sentence: as the run says it, and as the preview.
  const std::pair<std::string, std::string> kTenses[] = {
      {" areas changed", " areas would change"},
      {" area changed", " area would change"},
      {") changed.\n", ") would change.\n"},
      {") was already as asked.\n", ") is already as asked.\n"},
      {") was left as it was: ", ") would be left as it is: "},
      {") changed; ", ") would change; "},
      {" kept a filled field: ", " would keep a filled field: "},
      {" holds ", " would hold "},
      {" was created with ", " would be created with "},
      {" was written.\n", " would be written.\n"},
      {"Backups were written: ", "Backups would be written: "},
      {" became ", " would become "},
      {" was not written: ", " would not be written: "},
      // A file left as it is, since it already holds what the run writes.
      {" is already as the records say",
       " would already be as the records say"},
      // The first figure of an existing Squish list's lines.
      {" lines ", " lines would be "},
      {" line ", " line would be "},
      {" would be already ", " would already be "},
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* first;  // the run's first sentence
    // Run before, to leave an index (and a list) that describes the records.
    std::vector<std::string> before = {"-cSYSMSG.DAT"};
    std::string list = "";  // LONG.NA's lines, when a case needs it
    // Then the description of area 7 (BBS.CHAT) as the run leaves it.
    std::string bbs_chat = "";
    std::string list_sentence = "";  // and the run says this of LONG.NA
    size_t records = 9;              // the board cut to its first ones
  } cases[] = {
      {"a board of one area: words by number",
       {"-cSYSMSG.DAT", "-rN"},
       "0 of 1 area changed (1 kept a filled field: read level; -f replaces "
       "it).\n",
       {"-cSYSMSG.DAT"},
       "",
       "",
       "Index SYSMSG.IDX is already as the records say (1 entry, 22 "
       "bytes).\n",
       1},
      {"two kinds of field kept",
       {"-cSYSMSG.DAT", "-rN", "-wS"},
       "6 of 9 areas changed (4 kept a filled field: read level 3, write "
       "level 2; -f replaces them).\n"},
      {"one area, a typed description kept",
       {"-cSYSMSG.DAT", "-aANSI_ART", "-uNew art"},
       "ANSI_ART (area 6) was left as it was: its description is filled (-f "
       "replaces it).\n"},
      {"one area, the value typed already there",
       {"-cSYSMSG.DAT", "-aANSI_ART", "-uOur own art area"},
       "ANSI_ART (area 6) was already as asked.\n"},
      {"one area changed, a field kept",
       {"-cSYSMSG.DAT", "-aANSI_ART", "-rN", "-q"},
       "ANSI_ART (area 6) changed; its read level is filled (-f replaces "
       "it).\n"},
      {"one area, two fields kept",
       {"-cSYSMSG.DAT", "-aANSI_ART", "-rN", "-x100"},
       "ANSI_ART (area 6) was left as it was: its maximum messages and read "
       "level are filled (-f replaces them).\n"},
      {"a description cut, its last blank dropped",
       {"-cSYSMSG.DAT", "-dLONG.NA"},
       "1 of 9 areas changed.\n",
       {"-cSYSMSG.DAT"},
       "BBS.CHAT " + std::string(68, 'x') + " yyyy\r\nANSI_ART Another\r\n",
       std::string(68, 'x'),
       "Descriptions list LONG.NA: 2 tags found (1 written, 1 cut to 69 "
       "characters, 1 left as it was: -f replaces it), 7 not found.\n"},
      {"a list already as the records say",
       {"-cSYSMSG.DAT", "-sSQUISH.CFG"},
       "0 of 9 areas changed.\n",
       {"-cSYSMSG.DAT", "-sSQUISH.CFG"}},
      {"every area, a Squish list and a backup",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-rN", "-q", "-sSQUISH.CFG", "-b"},
       "7 of 9 areas changed (3 kept a filled field: read level; -f replaces "
       "them).\n"},
      {"one area",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-aHOLYSMOKE", "-q"},
       "HOLYSMOKE (area 4) changed.\n"},
      {"one area, its description kept",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-aansi_art"},
       "ANSI_ART (area 6) was left as it was: its description is filled (-f "
       "replaces it).\n"},
      {"no field set",
       {"-cSYSMSG.DAT", "-sSQUISH.CFG"},
       "0 of 9 areas changed.\n"},
  };
  for (const Case& c : cases) {
    Board board;
    if (!c.list.empty()) {
      write_file(board.dir.file("LONG.NA"), c.list);
    }
    write_file(
        board.dir.file("SYSMSG.DAT"),
        read_file(board.dir.file("SYSMSG.DAT")).substr(0, c.records * 512));
    // An index that describes the records, as a run leaves it.
    ASSERT_EQ(run_binary(board.dir.path(), c.before, "y").status, 0) << c.name;
    std::vector<std::string> look = c.args;
    look.push_back("-n");
    RunResult preview = run_binary(board.dir.path(), look, "");
    EXPECT_EQ(preview.status, 0) << c.name << preview.errors;
    RunResult real = run_binary(board.dir.path(), c.args, "y");
    EXPECT_EQ(real.status, 0) << c.name << real.errors;
    size_t done = real.output.find(" Done.\n\n");
    ASSERT_NE(done, std::string::npos) << c.name << real.output;
    std::string count = real.output.substr(done + 7);
    EXPECT_EQ(count.substr(0, std::strlen(c.first) + 1),
              "\n" + std::string(c.first))
        << c.name;
    std::string would = count;
    for (const auto& [did, would_do] : kTenses) {
      for (size_t at = 0; (at = would.find(did, at)) != std::string::npos;
           at += would_do.size()) {
        would.replace(at, did.size(), would_do);
      }
    }
    EXPECT_NE(would, count) << c.name;
    ASSERT_GE(preview.output.size(), would.size()) << c.name;
    EXPECT_EQ(preview.output.substr(preview.output.size() - would.size()),
              would)
        << c.name;
    EXPECT_NE(count.find(c.list_sentence), std::string::npos)
        << c.name << count;
    if (!c.bbs_chat.empty()) {
      std::string dat = read_file(board.dir.file("SYSMSG.DAT"));
      EXPECT_EQ(std::string(dat.c_str() + 6 * 512), c.bbs_chat) << c.name;
    }
  }
}

// One area: its fields by name, old and new, and the list's tally.
TEST(Preview, ShowsEachFieldThatWouldChange) {
  Board board;
  RunResult r = run_binary(board.dir.path(),
                           {"-cSYSMSG.DAT", "-d", "FIDONET.NA", "-a",
                            "holysmoke", "-q", "-wS", "-x200", "-gpa", "-n"},
                           "");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(
      after_notice(r.output),
      "\nHOLYSMOKE (area 4)\n"
      "  description: \"\" -> \"Smokers and those who put up with them\"\n"
      "  QWK tag: \"\" -> \"HOLYSMOKE\"\n"
      "  maximum messages: 0 -> 200\n"
      "  write level: none -> Sysop\n"
      "  flags: P- V- A- G- -> P+ V- A+ G-\n"
      "\nHOLYSMOKE (area 4) would change.\n"
      "Descriptions list FIDONET.NA: 1 tag found, 0 not found.\n"
      "Index SYSMSG.IDX would hold 9 entries (198 bytes); it does not "
      "describe the records now (9 of 9 entries differ).\n");
}

// A problem a real run would report is reported, and the status says so.
// (The checks of a real run refuse in a preview as in the run: the
// refusal tests run every case both ways.)
TEST(Preview, ReportsWhatARunWouldReport) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string errors;
    std::string tail;  // what it printed after its notice
  } cases[] = {
      // Refused before the preview's notice, as a run refuses them before
      // its prompt.
      {"a tag not in the file",
       {"-cSYSMSG.DAT", "-aNOSUCH", "-rN", "-n"},
       1,
       "\nUnable to locate tag NOSUCH in config file SYSMSG.DAT\n",
       "<no notice>\n"},
      {"a tag not in the list",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-aMONKEY_BUS", "-n"},
       1,
       "\nUnable to locate tag MONKEY_BUS in descriptions file FIDONET.NA\n",
       "<no notice>\n"},
      {"with a backup, names as typed",
       {"-csysmsg.dat", "-b", "-x5", "-ssquish.cfg", "-n"},
       0,
       "",
       ""},
  };
  for (const Case& c : cases) {
    Board board;
    auto before = snapshot(board.dir);
    RunResult r = run_binary(board.dir.path(), c.args, "");
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.errors, c.errors) << c.name;
    if (!c.tail.empty()) {
      std::string tail = after_notice(r.output);
      EXPECT_EQ(tail.substr(0, c.tail.size()), c.tail) << c.name;
    }
    EXPECT_EQ(snapshot(board.dir), before) << c.name;
  }
}

// The backups' names, and every name the preview shows, as typed or as
// derived from a name typed: the Squish list there gets a backup too.
TEST(Preview, NamesTheBackupAndTheFilesAsTyped) {
  Board board;
  rename(board.dir.file("SQUISH.CFG").c_str(),
         board.dir.file("sq.cfg").c_str());
  RunResult r = run_binary(
      board.dir.path(),
      {"-csysmsg.dat", "-b", "-x5", "-f", "-sSQ.CFG", "-dfidonet.na", "-n"},
      "");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(
      r.output.find("\n      Backup (-b): sysmsg.bak, SQ.BAK\n\nPreview: "),
      std::string::npos)
      << r.output;
  std::string tail = after_notice(r.output);
  std::string counts = tail.substr(tail.find("\n9 of 9 areas"));
  EXPECT_EQ(counts,
            "\n9 of 9 areas would change.\n"
            "Descriptions list fidonet.na: 5 tags found, 4 not found.\n"
            "Index sysmsg.idx would hold 9 entries (198 bytes); it does not "
            "describe the records now (9 of 9 entries differ).\n"
            "Squish list SQ.CFG: 7 lines would be added, 1 kept as it was.\n"
            "Backups would be written: sysmsg.bak, SQ.BAK.\n");
}

TEST(Listing, ShowsTheDemoBoard) {
  Board board;
  std::remove(board.dir.file("SYSMSG.IDX").c_str());  // no index needed
  auto before = snapshot(board.dir);
  RunResult r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            read_file(KORVANE_SOURCE_DIR "/tests/fixtures/demo-listing.txt"));
  EXPECT_EQ(r.errors, "\nSYSMSG.IDX does not exist; a run creates it.\n");
  EXPECT_EQ(snapshot(board.dir), before);
}

TEST(Listing, OneAreaOrARefusal) {
  std::string header =
      " AREA TAG                  KIND     STORE  R W FLAGS  MSGS   AGE QWK  "
      "        DESCRIPTION\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string output;
    std::string errors;
  } cases[] = {
      {"one area, either case",
       {"-cSYSMSG.DAT", "-l", "-a", "BBS_ADS"},
       0,
       header + "    5 bbs_ads              Echo     Squish - - ----      0   "
                "  0 -\n",
       // The demo board's index holds no entry of its records yet.
       "\nSYSMSG.IDX does not describe the records (9 of 9 entries differ); "
       "a run rebuilds it.\n"},
      {"no such area",
       {"-cSYSMSG.DAT", "-l", "-aNOSUCH"},
       2,
       "",
       "\nUnable to locate tag NOSUCH in config file SYSMSG.DAT\n"},
      {"an option that changes something",
       {"-cSYSMSG.DAT", "-l", "-q"},
       1,
       "",
       "\nThe listing (-l) changes nothing and cannot be given -q.\n"},
      {"no configuration file",
       {"-cNoSuch.Dat", "-l"},
       1,
       "",
       "\nUnable to open NoSuch.Dat LORA message areas configuration file "
       "(No such file or directory).\n"},
      {"a configuration file that is a folder",
       {"-cSUB", "-l"},
       1,
       "",
       "\nUnable to open SUB LORA message areas configuration file "
       "(not a regular file).\n"},
  };
  for (const Case& c : cases) {
    Board board;
    make_folder(board.dir.file("SUB"));
    RunResult r = run_binary(board.dir.path(), c.args, "");
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_EQ(r.errors, c.errors) << c.name;
  }
}

// A look compares the index with the records as they stand: the listing
// says so after its lines, on standard error, and the preview in its
// index's sentence.  Neither changes its status for it.
TEST(Listing, TellsOfAnIndexThatDoesNotDescribeTheRecords) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> change;
    std::string differs;  // "" when the index describes the records
    int entries;          // the index the preview says a run writes
  } cases[] = {
      {"as a run left it", [](const TempDir&) {}, "", 9},
      {"one entry changed",
       [](const TempDir& d) {
         std::string idx = read_file(d.file("SYSMSG.IDX"));
         idx[3 * 22 + 5] = 'X';  // the QWK tag of area 4
         write_file(d.file("SYSMSG.IDX"), idx);
       },
       "1 of 9 entries differ", 9},
      {"an entry more",
       [](const TempDir& d) {
         std::string idx = read_file(d.file("SYSMSG.IDX"));
         write_file(d.file("SYSMSG.IDX"), idx + idx.substr(0, 22));
       },
       "it holds 10 entries for 9 records", 9},
      {"an entry short",
       [](const TempDir& d) {
         std::string idx = read_file(d.file("SYSMSG.IDX"));
         write_file(d.file("SYSMSG.IDX"), idx.substr(0, 8 * 22));
       },
       "it holds 8 entries for 9 records", 9},
      {"a trailing piece",
       [](const TempDir& d) {
         std::string idx = read_file(d.file("SYSMSG.IDX"));
         write_file(d.file("SYSMSG.IDX"), idx + "piece");
       },
       "it holds 9 entries and 5 bytes for 9 records", 9},
      {"empty", [](const TempDir& d) { write_file(d.file("SYSMSG.IDX"), ""); },
       "it holds 0 entries for 9 records", 9},
      {"a record added",
       [](const TempDir& d) {
         std::string dat = read_file(d.file("SYSMSG.DAT"));
         std::string added = dat.substr(3 * 512, 512);  // HOLYSMOKE's
         added.replace(171, 8, std::string("NEWAREA\0", 8));
         write_file(d.file("SYSMSG.DAT"), dat + added);
       },
       "it holds 9 entries for 10 records", 10},
  };
  for (const Case& c : cases) {
    Board board;
    ASSERT_EQ(run_binary(board.dir.path(), {"-cSYSMSG.DAT"}, "y").status, 0)
        << c.name;
    c.change(board.dir);
    auto before = snapshot(board.dir);
    RunResult listed = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
    EXPECT_EQ(listed.status, 0) << c.name;
    EXPECT_EQ(listed.errors,
              c.differs.empty()
                  ? ""
                  : "\nSYSMSG.IDX does not describe the records (" + c.differs +
                        "); a run rebuilds it.\n")
        << c.name;
    EXPECT_EQ(listed.output.substr(0, 6), " AREA ") << c.name;
    RunResult previewed =
        run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-q", "-n"}, "");
    EXPECT_EQ(previewed.status, 0) << c.name;
    EXPECT_EQ(previewed.errors, "") << c.name;
    std::string sentence =
        "\nIndex SYSMSG.IDX would hold " + std::to_string(c.entries) +
        " entries (" + std::to_string(c.entries * 22) + " bytes)" +
        (c.differs.empty()
             ? ""
             : "; it does not describe the records now (" + c.differs + ")") +
        ".\n";
    EXPECT_NE(previewed.output.find(sentence), std::string::npos)
        << c.name << ": " << previewed.output;
    EXPECT_EQ(snapshot(board.dir), before) << c.name;
  }
}

// A configuration file put back from its backup (`cp SYSMSG.BAK
// SYSMSG.DAT`) leaves an index of the records it replaced; a look says so,
// and a run with no field to set rebuilds it.
TEST(Listing, TellsOfAnIndexLeftByRecordsPutBack) {
  Board board;
  ASSERT_EQ(run_binary(board.dir.path(), {"-cSYSMSG.DAT"}, "y").status, 0);
  RunResult r =
      run_binary(board.dir.path(),
                 {"-cSYSMSG.DAT", "-dFIDONET.NA", "-rN", "-q", "-b"}, "y");
  ASSERT_EQ(r.status, 0) << r.errors;
  ASSERT_NE(r.output.find("\n7 of 9 areas changed (3 kept a filled field: "
                          "read level; -f replaces them).\n"),
            std::string::npos)
      << r.output;
  std::string backup = read_file(board.dir.file("SYSMSG.BAK"));
  write_file(board.dir.file("SYSMSG.DAT"), backup);

  // The run filled the QWK tag of the seven areas with a tag, and their
  // entries hold it.
  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors,
            "\nSYSMSG.IDX does not describe the records (7 of 9 entries "
            "differ); a run rebuilds it.\n");
  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-n"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("\n0 of 9 areas would change.\n"
                          "Index SYSMSG.IDX would hold 9 entries (198 bytes); "
                          "it does not describe the records now (7 of 9 "
                          "entries differ).\n"),
            std::string::npos)
      << r.output;

  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT"}, "y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), backup);
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")), expected_index(backup));
  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
  EXPECT_EQ(r.errors, "");
}

// A tag or description can hold any byte; the listing sends the terminal
// none of the control bytes among them.
TEST(Listing, ShowsControlBytesAsQuestionMarks) {
  TempDir dir;
  RecordFields fields;
  fields.tag = "ESC\x1b[2J";
  fields.description = "Bell\a and\ttab";
  fields.base_path = "MSG\\X\\";
  fields.area_number = 1;
  fields.fill_unused = false;
  write_file(dir.file("SYSMSG.DAT"), record_bytes(make_record(fields)));
  RunResult r = run_binary(dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(" ESC?[2J "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" Bell? and tab\n"), std::string::npos) << r.output;
}

// The runs in this process, every file call seen: what they print, and
// their status.
int run_here(const Board& board, std::vector<std::string> args, FaultEnv& env,
             std::string* output, std::string* errors = nullptr) {
  std::vector<const char*> argv = {"korvane"};
  for (std::string& a : args) {
    if (a.size() > 2 &&
        std::string_view("cds").find(a[1]) != std::string::npos) {
      a = a.substr(0, 2) + board.dir.file(a.substr(2));  // the files' paths
    }
    argv.push_back(a.c_str());
  }
  ScriptedKeys no_keys("");
  CapturedOutput out;
  int status = run_korvane(int(argv.size()), argv.data(), env);
  *output = out.text();
  if (errors) {
    *errors = out.errors();
  }
  return status;
}

// Nothing but reading: every file is opened read-only, only shared locks
// are taken, and nothing is written, renamed or made.
TEST(Preview, OnlyReadsAtTheLevelOfTheSystem) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"preview",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-rN", "-q", "-sSQUISH.CFG", "-n"}},
      {"preview of one area",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-aHOLYSMOKE", "-rN", "-n"}},
      {"listing", {"-cSYSMSG.DAT", "-l"}},
  };
  for (const Case& c : cases) {
    Board board;
    FaultEnv env;
    std::string out, errors;
    EXPECT_EQ(run_here(board, c.args, env, &out, &errors), 0)
        << c.name << errors;
    EXPECT_NE(out.find(c.name[0] == 'l' ? "HOLYSMOKE" : "would change"),
              std::string::npos)
        << c.name << ": " << out;
    EXPECT_FALSE(env.opens.empty()) << c.name;
    for (const auto& [path, opening] : env.opens) {
      EXPECT_NE(opening, Opening::kMadeTemp) << c.name << ": made " << path;
      EXPECT_EQ(opening, Opening::kReading) << c.name << ": " << path;
    }
    for (bool exclusive : env.locks) {
      EXPECT_FALSE(exclusive) << c.name;
    }
    EXPECT_EQ(env.calls(FileOp::kWrite), 0) << c.name;
    EXPECT_EQ(env.calls(FileOp::kRename), 0) << c.name;
    EXPECT_EQ(env.calls(FileOp::kSync), 0) << c.name;
  }
}

// A read of the configuration file that fails is reported, before the
// notice or the listing: the look stops there.
TEST(Preview, ReadFailuresAreReported) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"preview", {"-cSYSMSG.DAT", "-q", "-n"}},
      {"preview of one area", {"-cSYSMSG.DAT", "-q", "-aHOLYSMOKE", "-n"}},
      {"listing", {"-cSYSMSG.DAT", "-l"}},
  };
  for (const Case& c : cases) {
    Board board;
    FaultEnv env;
    env.inject(FileOp::kRead, 1, EIO);
    std::string out, errors;
    EXPECT_EQ(run_here(board, c.args, env, &out, &errors), 1) << c.name;
    EXPECT_EQ(errors, "\nError reading " + board.dir.file("SYSMSG.DAT") +
                          ": Input/output error\n")
        << c.name;
    EXPECT_EQ(out.find("would change"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("AREA"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("Preview: nothing"), std::string::npos) << c.name;
  }
}

// An Env where another program holds one file open, as a system that locks
// by opening tells: opening it fails with EBUSY.
class HeldOpenEnv : public FaultEnv {
 public:
  explicit HeldOpenEnv(std::string held) : held_(std::move(held)) {}
  int open(platform::Folder at, const char* name,
           platform::OpenFor mode) override {
    if (held_ == name) {
      errno = EBUSY;
      return -1;
    }
    return FaultEnv::open(at, name, mode);
  }

 private:
  std::string held_;
};

// A configuration file another program holds open is refused by every
// kind of run, before anything is shown or asked, as in use.
TEST(Preview, AConfigurationFileHeldOpenElsewhereIsInUse) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"run", {"-cSYSMSG.DAT", "-q"}},
      {"preview", {"-cSYSMSG.DAT", "-q", "-n"}},
      {"listing", {"-cSYSMSG.DAT", "-l"}},
  };
  for (const Case& c : cases) {
    Board board;
    auto before = snapshot(board.dir);
    HeldOpenEnv env("SYSMSG.DAT");
    std::string out, errors;
    EXPECT_EQ(run_here(board, c.args, env, &out, &errors), 1) << c.name;
    EXPECT_EQ(errors, "\n" + board.dir.file("SYSMSG.DAT") +
                          " is in use by another run or program.\n")
        << c.name;
    EXPECT_EQ(out.find("Okay to continue?"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("Preview: nothing"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("AREA"), std::string::npos) << c.name;
    EXPECT_EQ(snapshot(board.dir), before) << c.name;
  }
}

// A file to be replaced that cannot be held (another program has it open,
// or it may not be replaced, where the system can tell) is refused before
// the prompt, and a preview refuses it as the run would.
TEST(Preview, ATargetThatCannotBeHeldIsRefusedByARunAndItsPreview) {
  struct Case {
    const char* name;
    int nth;  // of the holds: the index's first, then the list's
    int error;
    const char* file;
    std::string message;  // after "\n" and the file's path; %s the folder
  } cases[] = {
      {"the index, held open elsewhere", 1, EBUSY, "SYSMSG.IDX",
       " is in use by another run or program.\n"},
      {"the area list, held open elsewhere", 2, EBUSY, "SQUISH.CFG",
       " is in use by another run or program.\n"},
      {"the index, read-only", 1, EACCES, "SYSMSG.IDX",
       " index file (folder %s: Permission denied).\n"},
      {"the area list, read-only", 2, EACCES, "SQUISH.CFG",
       " Squish area list (Permission denied).\n"},
  };
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      std::string name = std::string(c.name) + (preview ? ", previewed" : "");
      Board board;
      auto before = snapshot(board.dir);
      FaultEnv env;
      env.inject(FileOp::kHold, c.nth, c.error);
      std::vector<std::string> args = {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"};
      if (preview) {
        args.push_back("-n");
      }
      std::string out, errors;
      EXPECT_EQ(run_here(board, args, env, &out, &errors), 1) << name;
      std::string message = c.message;
      if (size_t at = message.find("%s"); at != std::string::npos) {
        message.replace(at, 2, board.dir.path());
      }
      std::string verb = c.error == EBUSY ? "\n"
                         : c.nth == 1     ? "\nUnable to replace "
                                          : "\nUnable to write ";
      EXPECT_EQ(errors, verb + board.dir.file(c.file) + message) << name;
      EXPECT_EQ(out.find("Okay to continue?"), std::string::npos) << name;
      EXPECT_EQ(out.find("Preview: nothing"), std::string::npos) << name;
      EXPECT_EQ(snapshot(board.dir), before)
          << name << ": every file as it was, no temporary file left";
    }
  }
}

// A missing index whose folder takes no new file was said to be "Unable
// to replace"; there is nothing to replace, and the message says "create".
TEST(Preview, AMissingIndexThatCannotBeMadeIsUnableToCreate) {
  for (bool preview : {false, true}) {
    std::string name = preview ? "previewed" : "run";
    Board board;
    std::remove(board.dir.file("SYSMSG.IDX").c_str());
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-q"};
    if (preview) {
      args.push_back("-n");
    }
    // Where the index's temporary file is made (a run), or asked to be
    // makeable (a preview), with no fault.
    FaultEnv looking;
    int opens = 0;
    int nth = 0;
    looking.before = [&](FileOp op, int, const char* path) {
      if (op == FileOp::kOpen) {
        ++opens;
        if (nth == 0 && path && std::strstr(path, "SYSMSG.IDX.korvane-")) {
          nth = opens;
        }
      }
    };
    std::string out, errors;
    {
      Board look;
      std::remove(look.dir.file("SYSMSG.IDX").c_str());
      run_here(look, args, looking, &out, &errors);
    }
    if (preview) {
      nth = looking.calls(FileOp::kMayWrite);
    }
    ASSERT_GT(nth, 0) << name;
    auto before = snapshot(board.dir);
    FaultEnv env;
    env.inject(preview ? FileOp::kMayWrite : FileOp::kOpen, nth, EACCES);
    EXPECT_EQ(run_here(board, args, env, &out, &errors), 1) << name;
    EXPECT_EQ(errors, "\nUnable to create " + board.dir.file("SYSMSG.IDX") +
                          " index file (folder " + board.dir.path() +
                          ": Permission denied).\n")
        << name;
    EXPECT_EQ(snapshot(board.dir), before) << name;
  }
}

}  // namespace
