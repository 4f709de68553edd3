// An operator's mistakes are refused before the prompt and before any file
// changes: a word the tool does not know, a value it cannot use, a file
// named twice, a file that is not what its role needs, a run that could
// not finish.  Each case runs the built binary on a scratch copy of the
// demo board, both as a run and as a preview.  What needs POSIX alone
// (links, FIFOs, devices and /proc by their POSIX names, resource limits,
// mounts, a second run against the first's flock, permission bits, a
// standard output that is always full) is in refusals_posix_test.cc.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "refusals_board.h"
#include "test_util.h"

namespace {

// The system's device that reads as empty, by the name it has there.
const char* const kNullDevice = KORVANE_TEST_WINDOWS ? "NUL" : "/dev/null";

const char kNothingDone[] = "\nNothing done: an argument was not recognized.\n";

const Case kCases[] = {
    // Words not recognized stop the run after parsing.
    {"a tag given without its -a",
     {},
     {"-cSYSMSG.DAT", "-x100", "-e7", "-f", "ANSI_ART"},
     std::string("\n?? ANSI_ART not recognized\n") + kNothingDone},
    {"--help among other arguments",
     {},
     {"-cSYSMSG.DAT", "-x100", "--help"},
     std::string("\n?? --help not recognized\n") + kNothingDone},
    {"-fq meant as -f -q",
     {},
     {"-cSYSMSG.DAT", "-fq"},
     std::string("\n?? -fq not recognized\n") + kNothingDone},
    {"-b with a name after it",
     {},
     {"-cSYSMSG.DAT", "-q", "-bOLD.DAT"},
     std::string("\n?? -bOLD.DAT not recognized\n") + kNothingDone},
    // Values the tool cannot use.
    {"a flag letter mistyped",
     {},
     {"-cSYSMSG.DAT", "-gx"},
     "\nFlags (-g) take only the letters P, V, A and G\n"},
    {"a dash among the flags",
     {},
     {"-cSYSMSG.DAT", "-g-p"},
     "\nFlags (-g) take only the letters P, V, A and G\n"},
    {"a read level that is none",
     {},
     {"-cSYSMSG.DAT", "-rZ"},
     "\nRead access (-r) must be one of T D L N W P F E C A S H\n"},
    // A file option without its file, and an option given twice with
    // different values: the option used to go unused, and the last value
    // to win, in silence.
    {"-c with no file after it",
     {},
     {"-c", "-q"},
     "\nConfiguration file (-c) needs a file name.\n"},
    {"-d with an option after it",
     {},
     {"-cSYSMSG.DAT", "-d", "-q"},
     "\nDescriptions list (-d) needs a file name.\n"},
    {"-s at the end",
     {},
     {"-cSYSMSG.DAT", "-q", "-s"},
     "\nSquish area list (-s) needs a file name.\n"},
    {"a write level given twice, a bad one first",
     {},
     {"-cSYSMSG.DAT", "-w1", "-wS"},
     "\nWrite access (-w) is given twice: 1 and S.\n"},
    {"two read levels",
     {},
     {"-cSYSMSG.DAT", "-rN", "-rNormal", "-rS"},
     "\nRead access (-r) is given twice: N and S.\n"},
    {"two tags",
     {},
     {"-cSYSMSG.DAT", "-aHOLYSMOKE", "-aholysmoke", "-aANSI_ART"},
     "\nSearch tag (-a) is given twice: HOLYSMOKE and ANSI_ART.\n"},
    {"two origins",
     {},
     {"-cSYSMSG.DAT", "-o A_X ", "-oA_X", "-oB_X"},
     "\nOrigin line (-o) is given twice:  A_X  and B_X.\n"},
    {"maximum messages given, then given empty",
     {},
     {"-cSYSMSG.DAT", "-x010", "-x10", "-x"},
     "\nMaximum messages (-x) is given twice: 010 and \"\".\n"},
    {"two Squish lists",
     {},
     {"-cSYSMSG.DAT", "-sSQUISH.CFG", "-ssquish.cfg"},
     "\nSquish area list (-s) is given twice: SQUISH.CFG and squish.cfg.\n"},
    {"a number with letters after it",
     {},
     {"-cSYSMSG.DAT", "-x12abc"},
     "\nMaximum messages (-x) must be from 0 to 32767\n"},
    {"a number over the largest",
     {},
     {"-cSYSMSG.DAT", "-e32768"},
     "\nMaximum age (-e) must be from 0 to 32767\n"},
    {"the checks in their order: -r before -x",
     {},
     {"-cSYSMSG.DAT", "-x-1", "-rq"},
     "\nRead access (-r) must be one of T D L N W P F E C A S H\n"},
    {"an empty -a, as from an unset variable",
     {},
     {"-cSYSMSG.DAT", "-a", "-f", "-rN"},
     "\nSearch tag (-a) is empty\n"},
    // Files named twice.
    {"Squish list named as the configuration file",
     {},
     {"-cSYSMSG.DAT", "-q", "-sSYSMSG.DAT"},
     "\nSYSMSG.DAT (-c) and SYSMSG.DAT (-s) are the same file.\n"},
    {"the same in other letters",
     {},
     {"-cSYSMSG.DAT", "-q", "-ssysmsg.dat"},
     "\nSYSMSG.DAT (-c) and sysmsg.dat (-s) are the same file.\n"},
    {"Squish list named as the index",
     {},
     {"-cSYSMSG.DAT", "-q", "-sSYSMSG.IDX"},
     "\nSYSMSG.IDX (index) and SYSMSG.IDX (-s) are the same file.\n"},
    {"Squish list named as the descriptions list",
     {},
     {"-cSYSMSG.DAT", "-dFIDONET.NA", "-q", "-sFIDONET.NA"},
     "\nFIDONET.NA (-d) and FIDONET.NA (-s) are the same file.\n"},
    {"descriptions list named as the configuration file",
     {},
     {"-cSYSMSG.DAT", "-dsysmsg.dat", "-q"},
     "\nSYSMSG.DAT (-c) and sysmsg.dat (-d) are the same file.\n"},
    {"index a hard link to the configuration file",
     [](const TempDir& d) {
       std::remove(d.file("SYSMSG.IDX").c_str());
       make_hard_link(d.file("SYSMSG.DAT"), d.file("SYSMSG.IDX"));
     },
     {"-cSYSMSG.DAT", "-q"},
     "\nSYSMSG.DAT (-c) and SYSMSG.IDX (index) are the same file.\n"},
    {"a new Squish list named as the index a run would make",
     [](const TempDir& d) { std::remove(d.file("SYSMSG.IDX").c_str()); },
     {"-cSYSMSG.DAT", "-q", "-sSYSMSG.IDX"},
     "\nSYSMSG.IDX (index) and SYSMSG.IDX (-s) are the same file.\n"},
    {"a new Squish list and a new backup of one name",
     {},
     {"-cSYSMSG.DAT", "-q", "-b", "-sSYSMSG.BAK"},
     "\nSYSMSG.BAK (-s) and SYSMSG.BAK (-b) are the same file.\n"},
    // Files that are not what their role needs.
    {"-c and -d swapped",
     {},
     {"-cFIDONET.NA", "-dSYSMSG.DAT", "-q", "-rN"},
     "\nUnable to open FIDONET.IDX index file (No such file or "
     "directory).\n"},
    {"a text file given as -c, an index of its name beside it",
     [](const TempDir& d) {
       std::string text;
       while (text.size() < 1200) {
         text += "AREA.TAG Some description of an area\r\n";
       }
       write_file(d.file("AREAS.BBS"), text);
       write_file(d.file("AREAS.IDX"), "");
     },
     {"-cAREAS.BBS", "-q"},
     "\nAREAS.BBS is not a LORA message areas configuration file (record "
     "1).\n"},
    // The tosser's own keywords are taken; anything else is refused, so -s
    // naming a README, a descriptions list or another tosser's
    // configuration changes nothing.
    {"-s naming a configuration with a word the tosser does not know",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"),
                  "\r\n  EchoArea OLD.TAG MSG\\OLD\r\nAddress 1:2/3\r\n"
                  "EchoArea X Y\r\nSendTo 1:2/4\r\n");
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 5); -s takes "
     "only those.\n"},
    {"-s naming a README",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"), "; notes\nKorvane is a tool.\n");
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 2); -s takes "
     "only those.\n"},
    {"-s naming the descriptions list",
     {},
     {"-cSYSMSG.DAT", "-q", "-sFIDONET.NA"},
     "\nFIDONET.NA holds more than area lines and comments (line 1); -s takes "
     "only those.\n"},
    {"-s naming another tosser's configuration: a # comment",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"), "# areas\nEchoArea A /m/a\n");
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 1); -s takes "
     "only those.\n"},
    {"-s naming another tosser's configuration: a base type",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"), "EchoArea A /m/a -b Squish\n");
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 1); -s takes "
     "only those.\n"},
    {"-s naming another tosser's configuration: a quoted description",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"),
                  "EchoArea A /m/a\nLocalArea B /m/b -d \"Bee\"\n");
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 2); -s takes "
     "only those.\n"},
    {"-s naming another tosser's configuration: its netmail keyword",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"), "NetmailArea NETMAIL /m/net\n");
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 1); -s takes "
     "only those.\n"},
    {"-s naming a list with a NUL byte",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"),
                  std::string("Address 1:2/3\r\nOrigin A\0B\r\n", 25));
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 2); -s takes "
     "only those.\n"},
    // A missing index is made only for a file that holds a whole record.
    {"no index, and no whole record",
     [](const TempDir& d) {
       std::remove(d.file("SYSMSG.IDX").c_str());
       write_file(d.file("SYSMSG.DAT"), std::string(300, '\0'));
     },
     {"-cSYSMSG.DAT", "-q"},
     "\nUnable to open SYSMSG.IDX index file (No such file or directory).\n"},
    {"index a folder",
     [](const TempDir& d) {
       std::remove(d.file("SYSMSG.IDX").c_str());
       make_folder(d.file("SYSMSG.IDX"));
     },
     {"-cSYSMSG.DAT", "-q"},
     "\nUnable to open SYSMSG.IDX index file (not a regular file).\n"},
    {"configuration file name without a dot",
     [](const TempDir& d) {
       write_file(d.file("SYSMSG"), read_file(d.file("SYSMSG.DAT")));
     },
     {"-cSYSMSG", "-q"},
     "\nUnable to open SYSMSG. Please notify author.\n"},
    // A refused run used to remove a killed run's temporary index on the
    // way to its refusal.
    {"Squish list in a missing folder",
     [](const TempDir& d) {
       write_file(d.file("SYSMSG.IDX.korvane-AAAAAA"), "left by a kill");
     },
     {"-cSYSMSG.DAT", "-q", "-sNO/SQUISH.CFG"},
     "\nUnable to write NO/SQUISH.CFG Squish area list (No such file or "
     "directory).\n"},
    {"Squish list a folder",
     [](const TempDir& d) { make_folder(d.file("SQUISH.CFG")); },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nUnable to write SQUISH.CFG Squish area list (not a regular file).\n"},
    {"the backup a folder",
     [](const TempDir& d) { make_folder(d.file("SYSMSG.BAK")); },
     {"-cSYSMSG.DAT", "-q", "-b"},
     "\nError writing SYSMSG.BAK: not a regular file\n"},
    {"descriptions list the null device, shown as typed",
     {},
     {"-cSYSMSG.DAT", std::string("-d") + kNullDevice, "-q"},
     std::string("\nUnable to open ") + kNullDevice +
         " descriptions file (not a regular file).\n"},
    {"configuration file the null device",
     {},
     {std::string("-c") + kNullDevice, "-q"},
     std::string("\nUnable to open ") + kNullDevice +
         " LORA message areas configuration file (not a regular file).\n"},
    {"descriptions list missing",
     {},
     {"-cSYSMSG.DAT", "-dnone.na", "-q"},
     "\nUnable to open none.na descriptions file (No such file or "
     "directory).\n"},
};

TEST(Refusals, MistakesChangeNothingAndAskNothing) {
  expect_refused_before_the_prompt(kCases);
}

// Answering no, or a refusal, leaves no temporary file behind.
TEST(Refusals, NoAtThePromptRemovesTheTemporaryFiles) {
  Board board;
  auto before = snapshot(board.dir);
  RunResult r = run_binary(board.dir.path(),
                           {"-cSYSMSG.DAT", "-q", "-b", "-sSQUISH.CFG"}, "n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("\nOperation aborted.\n"), std::string::npos);
  EXPECT_EQ(snapshot(board.dir), before);
}

// -b keeps the configuration file as it was before the run, whole.  (That
// the backup keeps the file's permission bits is in
// refusals_posix_test.cc.)
TEST(Refusals, TheBackupIsTheOldFileByteForByte) {
  Board board;
  std::string old = read_file(board.dir.file("SYSMSG.DAT")) + "tail";
  write_file(board.dir.file("SYSMSG.DAT"), old);
  RunResult r = run_binary(board.dir.path(),
                           {"-cSYSMSG.DAT", "-x5", "-g", "-f", "-b"}, "y");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string now = read_file(board.dir.file("SYSMSG.DAT"));
  EXPECT_NE(now, old);
  for (size_t at = 0; at + 512 <= old.size(); at += 512) {
    EXPECT_NE(now.substr(at, 512), old.substr(at, 512)) << "every record";
  }
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.BAK")), old);
  EXPECT_NE(r.output.find("\n      Backup (-b): SYSMSG.BAK"),
            std::string::npos);

  // A lower-case extension gives a lower-case one.
  write_file(board.dir.file("board.dat"), old);
  write_file(board.dir.file("board.idx"), "");
  r = run_binary(board.dir.path(), {"-cboard.dat", "-x5", "-b"}, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(read_file(board.dir.file("board.bak")), old);
}

// With its standard output closed, the run must not write its report over
// the first file it opens; with a standard output that fails, it must not
// report success.  (A standard output that is always full, /dev/full, is
// in refusals_posix_test.cc.)
TEST(Refusals, StandardOutputClosedOrFailing) {
  Board reference;
  RunResult r = run_binary(reference.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string updated = read_file(reference.dir.file("SYSMSG.DAT"));

  Board closed;
  r = run_binary(closed.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y",
                 Stdout::kClosed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(closed.dir.file("SYSMSG.DAT")), updated);

  // A reader that went away must not kill the run halfway: it finishes,
  // records and index in step, and says the report was lost.  It used to
  // end with status 2 and nothing on standard error.
  Board board;
  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y",
                 Stdout::kBrokenPipe);
  EXPECT_EQ(r.status, 2) << "the report was lost";
  EXPECT_EQ(r.errors,
            "\nThe report could not be written to standard output (Broken "
            "pipe); the run completed.\n");
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), updated);
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
            read_file(reference.dir.file("SYSMSG.IDX")));
  EXPECT_EQ(list_folder(board.dir.path()), list_folder(reference.dir.path()));
}

// What changes nothing stops as soon as its reader has gone, without a
// word: on POSIX it ends by SIGPIPE, as `ls | head -1` does (the shell's
// status 128 + 13); Windows has no such signal, and it ends at once with
// status 0.  `-l | head -1` used to end with status 2 and nothing said.
// (Any other lost output is said, with status 2: refusals_posix_test.cc.)
TEST(Refusals, ALookWhoseReaderGoesEndsAtOnce) {
  const int kEnded = KORVANE_TEST_WINDOWS ? 0 : 128 + 13;  // SIGPIPE
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a listing into a closed pipe", {"-cSYSMSG.DAT", "-l"}},
      {"a listing of one area into a closed pipe",
       {"-cSYSMSG.DAT", "-l", "-aHOLYSMOKE"}},
      {"a preview into a closed pipe", {"-cSYSMSG.DAT", "-q", "-n"}},
      {"a preview of one area into a closed pipe",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-aHOLYSMOKE", "-q", "-n"}},
      {"an undo's preview into a closed pipe",
       {"-cSYSMSG.DAT", "--undo", "-n"}},
      {"the usage screen into a closed pipe", {"--help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    write_file(board.dir.file("SYSMSG.BAK"),
               read_file(board.dir.file("SYSMSG.DAT")));
    std::map<std::string, EntryState> before = snapshot(board.dir);
    RunResult r = run_binary(board.dir.path(), c.args, "", Stdout::kBrokenPipe);
    EXPECT_EQ(r.status, kEnded);
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(snapshot(board.dir) == before);
  }
}

}  // namespace
