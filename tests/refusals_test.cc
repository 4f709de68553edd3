// An operator's mistakes are refused before any file changes: a file named
// twice, a wrong file, a second run at the same time.  Each case runs the
// built binary on a scratch copy of the demo board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "test_util.h"

namespace {

// The demo board in a scratch folder.
struct Board {
  TempDir dir;
  Board() { copy_demo_board(dir); }
};

// What the run printed after the operator's answer, or a preview after its
// notice, or everything when it stopped before either.
std::string after_prompt(const std::string& output) {
  for (std::string mark :
       {"Okay to continue? \n", "\n\nPreview: nothing will be written.\n"}) {
    size_t at = output.find(mark);
    if (at != std::string::npos) {
      return output.substr(at + mark.size());
    }
  }
  return output;
}

TEST(Refusals, MistakesChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"Squish list named as the configuration file",
       {},
       {"-cSYSMSG.DAT", "-q", "-sSYSMSG.DAT"},
       "\nSYSMSG.DAT and SYSMSG.DAT are the same file.\n"},
      {"the same in other letters",
       {},
       {"-cSYSMSG.DAT", "-q", "-ssysmsg.dat"},
       "\nSYSMSG.DAT and SYSMSG.DAT are the same file.\n"},
      {"Squish list a link to the configuration file",
       [](const TempDir& d) {
         symlink("SYSMSG.DAT", d.file("LINK.CFG").c_str());
       },
       {"-cSYSMSG.DAT", "-q", "-sLINK.CFG"},
       "\nSYSMSG.DAT and LINK.CFG are the same file.\n"},
      {"Squish list named as the index",
       {},
       {"-cSYSMSG.DAT", "-q", "-sSYSMSG.IDX"},
       "\nSYSMSG.IDX and SYSMSG.IDX are the same file.\n"},
      {"Squish list named as the descriptions list",
       {},
       {"-cSYSMSG.DAT", "-dFIDONET.NA", "-q", "-sFIDONET.NA"},
       "\nFIDONET.NA and FIDONET.NA are the same file.\n"},
      {"descriptions list named as the configuration file",
       {},
       {"-cSYSMSG.DAT", "-dsysmsg.dat", "-q"},
       "\nSYSMSG.DAT and SYSMSG.DAT are the same file.\n"},
      {"index a hard link to the configuration file",
       [](const TempDir& d) {
         unlink(d.file("SYSMSG.IDX").c_str());
         link(d.file("SYSMSG.DAT").c_str(), d.file("SYSMSG.IDX").c_str());
       },
       {"-cSYSMSG.DAT", "-q"},
       "\nSYSMSG.DAT and SYSMSG.IDX are the same file.\n"},
      {"index a symbolic link to the configuration file",
       [](const TempDir& d) {
         unlink(d.file("SYSMSG.IDX").c_str());
         symlink("SYSMSG.DAT", d.file("SYSMSG.IDX").c_str());
       },
       {"-cSYSMSG.DAT", "-q"},
       "\nSYSMSG.DAT and SYSMSG.IDX are the same file.\n"},
      {"-c and -d swapped",
       {},
       {"-cFIDONET.NA", "-dSYSMSG.DAT", "-q", "-rN"},
       "\nUnable to open FIDONET.IDX index file.\n"},
      {"no index",
       [](const TempDir& d) { unlink(d.file("SYSMSG.IDX").c_str()); },
       {"-cSYSMSG.DAT", "-q"},
       "\nUnable to open SYSMSG.IDX index file.\n"},
      {"index a folder",
       [](const TempDir& d) {
         unlink(d.file("SYSMSG.IDX").c_str());
         mkdir(d.file("SYSMSG.IDX").c_str(), 0755);
       },
       {"-cSYSMSG.DAT", "-q"},
       "\nUnable to open SYSMSG.IDX index file.\n"},
      {"configuration file name without a dot",
       [](const TempDir& d) {
         write_file(d.file("SYSMSG"), read_file(d.file("SYSMSG.DAT")));
       },
       {"-cSYSMSG", "-q"},
       "\nUnable to open SYSMSG. Please notify author.\n"},
      // A refused run used to remove a killed run's temporary index on
      // the way to its refusal.
      {"Squish list in a missing folder",
       [](const TempDir& d) {
         write_file(d.file("SYSMSG.IDX.korvane-AAAAAA"), "left by a kill");
       },
       {"-cSYSMSG.DAT", "-q", "-sNO/SQUISH.CFG"},
       "\nUnable to write NO/SQUISH.CFG Squish area list.\n"},
      {"Squish list a folder",
       [](const TempDir& d) { mkdir(d.file("SQUISH.CFG").c_str(), 0755); },
       {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
       "\nUnable to write SQUISH.CFG Squish area list.\n"},
      {"descriptions list a FIFO: no hang",
       [](const TempDir& d) { mkfifo(d.file("FIFO.NA").c_str(), 0644); },
       {"-cSYSMSG.DAT", "-dFIFO.NA", "-q"},
       "\nUnable to open FIFO.NA descriptions file.\n"},
      {"descriptions list a device",
       {},
       {"-cSYSMSG.DAT", "-d/dev/zero", "-q"},
       "\nUnable to open /DEV/ZERO descriptions file.\n"},
      {"configuration file a device",
       {},
       {"-c/dev/zero", "-q"},
       "\nUnable to open /DEV/ZERO LORA message areas configuration file.\n"},
      {"configuration file a FIFO",
       [](const TempDir& d) { mkfifo(d.file("FIFO.DAT").c_str(), 0644); },
       {"-cFIFO.DAT", "-q"},
       "\nUnable to open FIFO.DAT LORA message areas configuration file.\n"},
      {"an empty -a, as from an unset variable",
       {},
       {"-cSYSMSG.DAT", "-a", "-f", "-rN"},
       "\nSearch tag (-a) is empty\n"},
  };
  // A preview (-n) makes the same checks, in the same order, with the same
  // messages.
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preview ? ", previewed" : ""));
      Board board;
      if (c.setup) {
        c.setup(board.dir);
      }
      auto before = snapshot(board.dir);
      std::vector<std::string> args = c.args;
      if (preview) {
        args.push_back("-n");
      }
      RunResult r = run_binary(board.dir.path(), args, "y");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(after_prompt(r.output), c.message);
      EXPECT_EQ(snapshot(board.dir), before) << "every file as it was";
    }
  }
}

// Two runs at the same time would lose one run's changes: the second is
// refused while the first holds the configuration file, and goes through
// once it has ended.
TEST(Refusals, ASecondRunIsRefusedWhileTheFirstHoldsTheFile) {
  Board board;
  auto before = snapshot(board.dir);
  int first = open(board.dir.file("SYSMSG.DAT").c_str(), O_RDWR);
  ASSERT_GE(first, 0);
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  RunResult r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-q"}, "y");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(after_prompt(r.output), "\nSYSMSG.DAT is in use by another run.\n");
  EXPECT_EQ(snapshot(board.dir), before);
  close(first);

  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-q"}, "y");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_file(board.dir.file("SYSMSG.DAT")),
            before["SYSMSG.DAT"].bytes);
}

// With its standard output closed, the run must not write its report over
// the first file it opens; with a standard output that fails, it must not
// report success.
TEST(Refusals, StandardOutputClosedOrFailing) {
  Board reference;
  RunResult r = run_binary(reference.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string updated = read_file(reference.dir.file("SYSMSG.DAT"));

  Board closed;
  r = run_binary(closed.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y",
                 Stdout::kClosed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(closed.dir.file("SYSMSG.DAT")), updated);

  // A reader that went away must not kill the run halfway: it finishes,
  // records and index in step, and says the report was lost.
  for (Stdout where : {Stdout::kFull, Stdout::kBrokenPipe}) {
    Board board;
    r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y", where);
    EXPECT_EQ(r.status, 2) << "the report was lost";
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), updated);
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
              read_file(reference.dir.file("SYSMSG.IDX")));
    EXPECT_EQ(list_folder(board.dir.path()), list_folder(reference.dir.path()));
  }
}

}  // namespace
