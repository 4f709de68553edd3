// Names that Windows changes before it opens them: "-cSYSMSG.DAT." opened
// SYSMSG.DAT, for Windows drops the dot, while the index was derived from
// the name as typed (SYSMSG.DAT.IDX), so a run made a second index beside
// the board's.  The built tool refuses every such file name, before the
// summary and before any file is opened, and leaves the board as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

const char kDotDropped[] =
    " on Windows (a trailing dot is dropped); name the file without it.\n";
const char kBlankDropped[] =
    " on Windows (a trailing blank is dropped); name the file without it.\n";
const char kStream[] =
    " on Windows (a colon after the drive begins a stream's name); name the "
    "file without it.\n";

TEST(WindowsNames, ANameWindowsWouldChangeIsRefusedAndNothingIsTouched) {
  TempDir dir;
  copy_demo_board(dir);
  // What the system does with such names, and so why they are refused.
  ASSERT_EQ(read_file(dir.file("SYSMSG.DAT.")),
            read_file(dir.file("SYSMSG.DAT")))
      << "the trailing dot is dropped";
  ASSERT_EQ(read_file(dir.file("SYSMSG.DAT ")),
            read_file(dir.file("SYSMSG.DAT")))
      << "the trailing blank is dropped";
  const std::string folder_dot = dir.path() + ".\\SYSMSG.DAT";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string errors;  // empty: the run works
  } cases[] = {
      {"a run, -c ending in a dot",
       {"-cSYSMSG.DAT.", "-dFIDONET.NA", "-q"},
       std::string("\nSYSMSG.DAT. names SYSMSG.DAT") + kDotDropped},
      {"a run, -c in a folder ending in a dot",
       {"-c" + folder_dot, "-q"},
       "\n" + folder_dot + " names " + dir.path() + "\\SYSMSG.DAT" +
           kDotDropped},
      {"a run, -c ending in a blank",
       {"-cSYSMSG.DAT ", "-q"},
       std::string("\nSYSMSG.DAT  names SYSMSG.DAT") + kBlankDropped},
      {"a run, -c naming a stream",
       {"-cSYSMSG.DAT:old", "-q"},
       std::string("\nSYSMSG.DAT:old names a stream of SYSMSG.DAT") + kStream},
      {"a run, -d ending in a dot",
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-dFIDONET.NA.", "-q"},
       std::string("\nFIDONET.NA. names FIDONET.NA") + kDotDropped},
      {"a run, -s ending in a blank",
       {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG "},
       std::string("\nSQUISH.CFG  names SQUISH.CFG") + kBlankDropped},
      {"a preview",
       {"-cSYSMSG.DAT.", "-q", "-n"},
       std::string("\nSYSMSG.DAT. names SYSMSG.DAT") + kDotDropped},
      {"a listing",
       {"-cSYSMSG.DAT:old", "-l"},
       std::string("\nSYSMSG.DAT:old names a stream of SYSMSG.DAT") + kStream},
      {"an undo",
       {"-cSYSMSG.DAT", "--undo", "-sSQUISH.CFG."},
       std::string("\nSQUISH.CFG. names SQUISH.CFG") + kDotDropped},
      // The same board, named as it is, is read.
      {"a listing of the board named as it is", {"-cSYSMSG.DAT", "-l"}, ""},
  };
  for (const Case& c : cases) {
    std::map<std::string, EntryState> before = snapshot(dir);
    RunResult r = run_binary(dir.path(), c.args, "y");
    if (c.errors.empty()) {
      EXPECT_EQ(r.status, 0) << c.name << ": " << r.errors;
    } else {
      EXPECT_EQ(r.status, 1) << c.name;
      EXPECT_EQ(r.output, "") << c.name;
      EXPECT_EQ(r.errors, c.errors) << c.name;
    }
    EXPECT_TRUE(snapshot(dir) == before) << c.name << ": a file changed";
  }
}

}  // namespace
