// An operator's mistakes are refused before the prompt and before any file
// changes: a word the tool does not know, a value it cannot use, a file
// named twice, a file that is not what its role needs, a run that could
// not finish.  Each case runs the built binary on a scratch copy of the
// demo board, both as a run and as a preview.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "test_util.h"

namespace {

// The demo board in a scratch folder.
struct Board {
  TempDir dir;
  Board() { copy_demo_board(dir); }
};

const char kNothingDone[] = "\nNothing done: an argument was not recognized.\n";

struct Case {
  const char* name;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;
  std::string message;  // on standard error, whole
};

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
    {"Squish list a link to the configuration file",
     [](const TempDir& d) {
       symlink("SYSMSG.DAT", d.file("LINK.CFG").c_str());
     },
     {"-cSYSMSG.DAT", "-q", "-sLINK.CFG"},
     "\nSYSMSG.DAT (-c) and LINK.CFG (-s) are the same file.\n"},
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
       unlink(d.file("SYSMSG.IDX").c_str());
       link(d.file("SYSMSG.DAT").c_str(), d.file("SYSMSG.IDX").c_str());
     },
     {"-cSYSMSG.DAT", "-q"},
     "\nSYSMSG.DAT (-c) and SYSMSG.IDX (index) are the same file.\n"},
    {"index a symbolic link to the configuration file",
     [](const TempDir& d) {
       unlink(d.file("SYSMSG.IDX").c_str());
       symlink("SYSMSG.DAT", d.file("SYSMSG.IDX").c_str());
     },
     {"-cSYSMSG.DAT", "-q"},
     "\nSYSMSG.DAT (-c) and SYSMSG.IDX (index) are the same file.\n"},
    {"the backup named as the configuration file",
     [](const TempDir& d) {
       symlink("SYSMSG.DAT", d.file("SYSMSG.BAK").c_str());
     },
     {"-cSYSMSG.DAT", "-q", "-b"},
     "\nSYSMSG.DAT (-c) and SYSMSG.BAK (-b) are the same file.\n"},
    {"a new Squish list named as the index a run would make",
     [](const TempDir& d) { unlink(d.file("SYSMSG.IDX").c_str()); },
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
    {"-s naming the tosser's own configuration",
     [](const TempDir& d) {
       write_file(d.file("SQUISH.CFG"),
                  "\r\n  EchoArea OLD.TAG MSG\\OLD\r\nAddress 1:2/3\r\n"
                  "EchoArea X Y\r\n");
     },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nSQUISH.CFG holds more than area lines and comments (line 3); -s takes "
     "only those.\n"},
    // A missing index is made only for a file that holds a whole record.
    {"no index, and no whole record",
     [](const TempDir& d) {
       unlink(d.file("SYSMSG.IDX").c_str());
       write_file(d.file("SYSMSG.DAT"), std::string(300, '\0'));
     },
     {"-cSYSMSG.DAT", "-q"},
     "\nUnable to open SYSMSG.IDX index file (No such file or directory).\n"},
    {"index a folder",
     [](const TempDir& d) {
       unlink(d.file("SYSMSG.IDX").c_str());
       mkdir(d.file("SYSMSG.IDX").c_str(), 0755);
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
     [](const TempDir& d) { mkdir(d.file("SQUISH.CFG").c_str(), 0755); },
     {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"},
     "\nUnable to write SQUISH.CFG Squish area list (not a regular file).\n"},
    {"the backup a folder",
     [](const TempDir& d) { mkdir(d.file("SYSMSG.BAK").c_str(), 0755); },
     {"-cSYSMSG.DAT", "-q", "-b"},
     "\nError writing SYSMSG.BAK: not a regular file\n"},
    {"descriptions list a FIFO: no hang",
     [](const TempDir& d) { mkfifo(d.file("FIFO.NA").c_str(), 0644); },
     {"-cSYSMSG.DAT", "-dFIFO.NA", "-q"},
     "\nUnable to open FIFO.NA descriptions file (not a regular file).\n"},
    {"descriptions list a device, shown as typed",
     {},
     {"-cSYSMSG.DAT", "-d/dev/zero", "-q"},
     "\nUnable to open /dev/zero descriptions file (not a regular file).\n"},
    {"descriptions list missing",
     {},
     {"-cSYSMSG.DAT", "-dnone.na", "-q"},
     "\nUnable to open none.na descriptions file (No such file or "
     "directory).\n"},
    {"configuration file a device",
     {},
     {"-c/dev/zero", "-q"},
     "\nUnable to open /dev/zero LORA message areas configuration file (not "
     "a regular file).\n"},
    {"configuration file a view of the system",
     {},
     {"-c/proc/self/status", "-q"},
     "\nUnable to open /proc/self/status LORA message areas configuration "
     "file (not a regular file).\n"},
    {"configuration file a FIFO",
     [](const TempDir& d) { mkfifo(d.file("FIFO.DAT").c_str(), 0644); },
     {"-cFIFO.DAT", "-q"},
     "\nUnable to open FIFO.DAT LORA message areas configuration file (not a "
     "regular file).\n"},
};

TEST(Refusals, MistakesChangeNothingAndAskNothing) {
  // A preview (-n) makes the same checks, in the same order, with the same
  // messages.
  for (const Case& c : kCases) {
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
      EXPECT_EQ(r.errors, c.message);
      EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos)
          << "no prompt";
      EXPECT_EQ(r.output.find("Preview: nothing"), std::string::npos);
      EXPECT_EQ(r.output.find(c.message), std::string::npos)
          << "nothing of it on standard output";
      EXPECT_EQ(snapshot(board.dir), before) << "every file as it was";
    }
  }
}

// A run that could not finish is refused before the prompt: under the
// file-size limit of a cron job (ulimit -f) the run used to be killed by
// SIGXFSZ halfway through its pass, records changed and index stale.
TEST(Refusals, AFileSizeLimitIsMetBeforeThePrompt) {
  TempDir gen;
  std::string command = built_shell_command(MAKE_BOARD_BINARY) + " big '" +
                        gen.path() + "' 2000 10";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "previewed" : "run");
    TempDir dir;
    for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX"}) {
      write_file(dir.file(name), read_file(gen.file(name)));
    }
    auto before = snapshot(dir);
    // 500 KiB, half the board.
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-q", "-b"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = run_limited(dir, "--fsize=512000", args);
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_EQ(r.errors,
              "\nSYSMSG.DAT is larger than the file-size limit allows (File "
              "too large); nothing was changed.\n");
    EXPECT_EQ(snapshot(dir), before);
  }
}

// A full disk is found before the prompt: the records used to be
// rewritten and the index then could not be written.
TEST(Refusals, AFullDiskIsFoundBeforeAnyChange) {
  TempDir mount_point;
  if (mount("korvane-test", mount_point.path().c_str(), "tmpfs", 0,
            "size=64k,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{mount_point.path()};
  // 100 records of 512 bytes and their index fill most of the 64 KiB; the
  // backup (another 51,200 bytes) cannot be had.
  TempDir gen;
  std::string command = built_shell_command(MAKE_BOARD_BINARY) + " big '" +
                        gen.path() + "' 100 10";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX"}) {
    write_file(mount_point.file(name), read_file(gen.file(name)));
  }
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "previewed" : "run");
    auto before = snapshot(mount_point);
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-q", "-b"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = run_binary(mount_point.path(), args, "y");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors,
              "\nNot enough room to write SYSMSG.BAK (No space left on "
              "device); nothing was changed.\n");
    EXPECT_EQ(snapshot(mount_point), before);
  }
}

// Reads `fd` until `text` has arrived or the other end is closed; gives
// all that was read.
std::string read_until(int fd, const std::string& text) {
  std::string seen;
  char buf[4096];
  while (seen.find(text) == std::string::npos) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    seen.append(buf, size_t(n));
  }
  return seen;
}

// Two runs at the same time would lose one run's changes: the second is
// refused while the first holds the configuration file, also while the
// first waits at its prompt, and goes through once the first has ended.
TEST(Refusals, ASecondRunIsRefusedWhileTheFirstWaitsAtThePrompt) {
  Board board;
  auto before = snapshot(board.dir);
  // Neither pipe is inherited by the second run.
  int keys[2], shown[2];
  ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(shown, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, keys[0], 0);
  posix_spawn_file_actions_adddup2(&actions, shown[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, board.dir.path().c_str());
  std::vector<std::string> words =
      built_command(KORVANE_BINARY, {"-cSYSMSG.DAT", "-q"});
  std::vector<char*> argv = argv_of(words);
  pid_t first;
  ASSERT_EQ(
      posix_spawnp(&first, argv[0], &actions, nullptr, argv.data(), environ),
      0);
  posix_spawn_file_actions_destroy(&actions);
  close(keys[0]);
  close(shown[1]);
  // The first run says when it is at its prompt.
  std::string output = read_until(shown[0], "Okay to continue? ");
  ASSERT_NE(output.find("Okay to continue? "), std::string::npos) << output;
  bool temp_index = false;
  for (const std::string& name : list_folder(board.dir.path())) {
    temp_index = temp_index || name.rfind("SYSMSG.IDX.korvane-", 0) == 0;
  }
  EXPECT_TRUE(temp_index) << "the checks made the temporary index first";
  RunResult second = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-q"}, "y");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.errors, "\nSYSMSG.DAT is in use by another run.\n");
  EXPECT_EQ(second.output.find("Okay to continue?"), std::string::npos);

  ASSERT_EQ(write(keys[1], "y", 1), 1);
  close(keys[1]);
  read_until(shown[0], "\x01never");  // the rest of its output, to the end
  close(shown[0]);
  int status;
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(read_file(board.dir.file("SYSMSG.DAT")),
            before["SYSMSG.DAT"].bytes);
  EXPECT_EQ(
      list_folder(board.dir.path()),
      (std::vector<std::string>{"FIDONET.NA", "SYSMSG.DAT", "SYSMSG.IDX"}));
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

// -b keeps the configuration file as it was before the run, whole.
TEST(Refusals, TheBackupIsTheOldFileByteForByte) {
  Board board;
  std::string old = read_file(board.dir.file("SYSMSG.DAT")) + "tail";
  write_file(board.dir.file("SYSMSG.DAT"), old);
  chmod(board.dir.file("SYSMSG.DAT").c_str(), 0640);
  RunResult r = run_binary(board.dir.path(),
                           {"-cSYSMSG.DAT", "-x5", "-g", "-f", "-b"}, "y");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string now = read_file(board.dir.file("SYSMSG.DAT"));
  EXPECT_NE(now, old);
  for (size_t at = 0; at + 512 <= old.size(); at += 512) {
    EXPECT_NE(now.substr(at, 512), old.substr(at, 512)) << "every record";
  }
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.BAK")), old);
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("SYSMSG.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(r.output.find("\n      Backup (-b): SYSMSG.BAK"), std::string::npos);

  // A lower-case extension gives a lower-case one.
  write_file(board.dir.file("board.dat"), old);
  write_file(board.dir.file("board.idx"), "");
  r = run_binary(board.dir.path(), {"-cboard.dat", "-x5", "-b"}, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(read_file(board.dir.file("board.bak")), old);
}

// With its standard output closed, the run must not write its report over
// the first file it opens; with a standard output that fails, it must not
// report success.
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
  struct Lost {
    Stdout where;
    const char* reason;
  } losses[] = {{Stdout::kFull, "No space left on device"},
                {Stdout::kBrokenPipe, "Broken pipe"}};
  for (const Lost& lost : losses) {
    SCOPED_TRACE(lost.reason);
    Board board;
    r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y", lost.where);
    EXPECT_EQ(r.status, 2) << "the report was lost";
    EXPECT_EQ(r.errors, std::string("\nThe report could not be written to "
                                    "standard output (") +
                            lost.reason + "); the run completed.\n");
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), updated);
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
              read_file(reference.dir.file("SYSMSG.IDX")));
    EXPECT_EQ(list_folder(board.dir.path()), list_folder(reference.dir.path()));
  }
}

// What changes nothing stops as soon as its reader has gone, and ends by
// SIGPIPE, as `ls | head -1` does; any other lost output is said, with
// status 2.  `-l | head -1` used to end with status 2 and nothing said.
TEST(Refusals, ALookWhoseReaderGoesEndsByBrokenPipe) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Stdout where;
    int status;
    std::string errors;
  } cases[] = {
      {"a listing into a closed pipe", {"-cSYSMSG.DAT", "-l"},
       Stdout::kBrokenPipe, 128 + SIGPIPE, ""},
      {"a preview into a closed pipe", {"-cSYSMSG.DAT", "-q", "-n"},
       Stdout::kBrokenPipe, 128 + SIGPIPE, ""},
      {"the usage screen into a closed pipe", {"--help"}, Stdout::kBrokenPipe,
       128 + SIGPIPE, ""},
      // The demo board's index does not describe its records.
      {"a listing onto a full disk", {"-cSYSMSG.DAT", "-l"}, Stdout::kFull, 2,
       "\nSYSMSG.IDX does not describe the records (9 of 9 entries differ); "
       "a run rebuilds it.\n"
       "\nUnable to write to standard output (No space left on device).\n"},
      {"a preview onto a full disk", {"-cSYSMSG.DAT", "-q", "-n"},
       Stdout::kFull, 2,
       "\nUnable to write to standard output (No space left on device).\n"},
      {"a tag no area carries, listed onto a full disk",
       {"-cSYSMSG.DAT", "-l", "-aNOSUCH"}, Stdout::kFull, 2,
       "\nUnable to locate tag NOSUCH in config file SYSMSG.DAT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    std::map<std::string, EntryState> before = snapshot(board.dir);
    RunResult r = run_binary(board.dir.path(), c.args, "", c.where);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_TRUE(snapshot(board.dir) == before);
  }
}

// Memory that cannot be had is a refusal, not a crash: the run used to end
// in an uncaught std::bad_alloc and status 134.  The run takes what it
// needs before the prompt, so it stops there, with every file as it was.
TEST(Refusals, MemoryThatCannotBeHadIsARefusal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than this";
#endif
  if (!test_runner().empty()) {
    GTEST_SKIP() << "the limit would bind the emulator (" << test_runner()
                 << ") itself, which needs far more address space than this";
  }
  TempDir dir;
  // A configuration file of 256 MiB (sparse, every record empty): its
  // index takes 11.5 MB, which 12 MB of address space cannot hold beside
  // the tool itself.
  {
    FILE* f = std::fopen(dir.file("SYSMSG.DAT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), off_t(256) << 20), 0);
    std::fclose(f);
  }
  write_file(dir.file("SYSMSG.IDX"), "");
  // Its bytes are not read into the test: its size and time tell.
  auto state = [&dir] {
    struct stat st;
    stat(dir.file("SYSMSG.DAT").c_str(), &st);
    return std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_mtim.tv_nsec) + " " +
           std::to_string(list_folder(dir.path()).size());
  };
  std::string before = state();
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "previewed" : "run");
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-q"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = run_limited(dir, "--as=12000000", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "\nOut of memory: the run could not go on.\n");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), "");
  }
}

}  // namespace
