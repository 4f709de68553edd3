// Refusals that need what POSIX alone has: symbolic links, FIFOs, devices
// and /proc by their POSIX names, a file-size limit and an address-space
// limit (prlimit), a small mount that fills, a second run against the
// first's flock while it waits at its prompt, permission bits, and a
// standard output that is always full (refusals_test.cc has the rest).
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "refusals_board.h"
#include "test_util.h"

namespace {

const Case kCases[] = {
    {"Squish list a link to the configuration file",
     [](const TempDir& d) {
       symlink("SYSMSG.DAT", d.file("LINK.CFG").c_str());
     },
     {"-cSYSMSG.DAT", "-q", "-sLINK.CFG"},
     "\nSYSMSG.DAT (-c) and LINK.CFG (-s) are the same file.\n"},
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
    {"descriptions list a FIFO: no hang",
     [](const TempDir& d) { mkfifo(d.file("FIFO.NA").c_str(), 0644); },
     {"-cSYSMSG.DAT", "-dFIFO.NA", "-q"},
     "\nUnable to open FIFO.NA descriptions file (not a regular file).\n"},
    {"descriptions list a device, shown as typed",
     {},
     {"-cSYSMSG.DAT", "-d/dev/zero", "-q"},
     "\nUnable to open /dev/zero descriptions file (not a regular file).\n"},
    {"configuration file a device",
     {},
     {"-c/dev/zero", "-q"},
     "\nUnable to open /dev/zero LORA message areas configuration file (not "
     "a regular file).\n"},
    // Listed, so that it is opened for reading only, which any user may.
    {"configuration file a view of the system",
     {},
     {"-c/proc/self/status", "-l"},
     "\nUnable to open /proc/self/status LORA message areas configuration "
     "file (not a regular file).\n"},
    {"configuration file a FIFO",
     [](const TempDir& d) { mkfifo(d.file("FIFO.DAT").c_str(), 0644); },
     {"-cFIFO.DAT", "-q"},
     "\nUnable to open FIFO.DAT LORA message areas configuration file (not a "
     "regular file).\n"},
};

TEST(Refusals, MistakesWithWhatPosixHasChangeNothingAndAskNothing) {
  expect_refused_before_the_prompt(kCases);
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
  // A configuration file of as many areas as a board has (sparse, every
  // record empty): what its Squish list takes from each record, and the
  // list itself, do not fit in 10 MB of address space beside the tool.
  {
    FILE* f = std::fopen(dir.file("SYSMSG.DAT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), off_t(32767) * 512), 0);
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
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = run_limited(dir, "--as=10000000", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "\nOut of memory: the run could not go on.\n");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), "");
  }
}

// A file far larger than any board is refused from its size: a sparse
// 5 GiB SYSMSG.DAT used to be walked and written back whole, 10485760
// records, and to leave an index of 220 MiB.  The backup an undo would put
// back is judged so too.
TEST(Refusals, AFileOfMoreRecordsThanABoardHasAreasIsNoBoard) {
  const off_t five_gib = off_t(5) << 30;
  struct Case {
    const char* name;
    const char* huge;  // the file made sparse and huge
    std::vector<std::string> args;
  } cases[] = {
      {"a run", "SYSMSG.DAT", {"-cSYSMSG.DAT", "-q"}},
      {"a preview", "SYSMSG.DAT", {"-cSYSMSG.DAT", "-q", "-n"}},
      {"a listing", "SYSMSG.DAT", {"-cSYSMSG.DAT", "-l"}},
      {"the backup an undo puts back",
       "SYSMSG.BAK",
       {"-cSYSMSG.DAT", "--undo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    std::string huge = board.dir.file(c.huge);
    if (!file_exists(huge)) {
      write_file(huge, read_file(board.dir.file("SYSMSG.DAT")));
    }
    if (truncate(huge.c_str(), five_gib) != 0) {
      GTEST_SKIP() << "no sparse file of 5 GiB here: " << std::strerror(errno);
    }
    // The huge file's bytes are not read into the test: its size and time
    // tell; the others are compared whole.
    auto state = [&] {
      struct stat st;
      stat(huge.c_str(), &st);
      return std::to_string(st.st_size) + " " +
             std::to_string(st.st_mtim.tv_sec) + "." +
             std::to_string(st.st_mtim.tv_nsec);
    };
    std::string huge_before = state();
    std::string index = read_file(board.dir.file("SYSMSG.IDX"));
    std::vector<std::string> names = list_folder(board.dir.path());
    RunResult r = run_binary(board.dir.path(), c.args, "y");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, std::string("\n") + c.huge +
                            " holds 10485760 records; a LORA board has at "
                            "most 32767 areas.\n");
    EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos);
    EXPECT_EQ(state(), huge_before);
    EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")), index);
    EXPECT_EQ(list_folder(board.dir.path()), names);
  }
}

// The backup keeps the file's permission bits (refusals_test.cc has the
// rest of the backup's case).
TEST(Refusals, TheBackupKeepsTheFilesPermissions) {
  Board board;
  std::string old = read_file(board.dir.file("SYSMSG.DAT")) + "tail";
  write_file(board.dir.file("SYSMSG.DAT"), old);
  chmod(board.dir.file("SYSMSG.DAT").c_str(), 0640);
  RunResult r = run_binary(board.dir.path(),
                           {"-cSYSMSG.DAT", "-x5", "-g", "-f", "-b"}, "y");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.BAK")), old);
  struct stat st;
  ASSERT_EQ(stat(board.dir.file("SYSMSG.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Out of file descriptors (ulimit -n), a run used to say "File exists":
// the look at where its new temporary file's name leads failed, was taken
// for another run's removing it, and the file was made again and again.
// Under every low limit the run gives the system's own reason.
TEST(Refusals, OutOfDescriptorsTheRunSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  // UBSan's check of an object's type opens a pipe to test whether memory
  // can be read, and out of descriptors it takes every object for a wrong
  // one.
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  int failed = 0;
  for (int limit = 4; limit <= 24; ++limit) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    Board board;
    write_file(board.dir.file("SQUISH.CFG"), "EchoArea OLD MSG\\OLD\r\n");
    auto before = snapshot(board.dir);
    RunResult r = run_limited(
        board.dir, "--nofile=" + std::to_string(limit),
        {"-cSYSMSG.DAT", "-dFIDONET.NA", "-q", "-b", "-sSQUISH.CFG"});
    // Below what the loader (or an emulator) needs, the tool never starts.
    if (r.output.empty()) {
      continue;
    }
    EXPECT_EQ(r.errors.find("File exists"), std::string::npos) << r.errors;
    if (r.status != 0) {
      ++failed;
      EXPECT_NE(r.errors.find("Too many open files"), std::string::npos)
          << r.errors;
    }
    if (r.status == 1) {
      EXPECT_EQ(snapshot(board.dir), before);
    }
  }
  EXPECT_GT(failed, 0) << "no limit was low enough to be met";
}

// A standard output that is always full (/dev/full): a run finishes and
// says its report was lost; a look says so too, with status 2.  (A reader
// that went away is in refusals_test.cc.)
TEST(Refusals, StandardOutputFull) {
  Board reference;
  RunResult r = run_binary(reference.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string updated = read_file(reference.dir.file("SYSMSG.DAT"));
  Board board;
  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-x5"}, "y", Stdout::kFull);
  EXPECT_EQ(r.status, 2) << "the report was lost";
  EXPECT_EQ(r.errors,
            "\nThe report could not be written to standard output (No space "
            "left on device); the run completed.\n");
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.DAT")), updated);
  EXPECT_EQ(read_file(board.dir.file("SYSMSG.IDX")),
            read_file(reference.dir.file("SYSMSG.IDX")));
  EXPECT_EQ(list_folder(board.dir.path()), list_folder(reference.dir.path()));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      // The demo board's index does not describe its records.
      {"a listing onto a full disk",
       {"-cSYSMSG.DAT", "-l"},
       "\nSYSMSG.IDX does not describe the records (9 of 9 entries differ); "
       "a run rebuilds it.\n"
       "\nUnable to write to standard output (No space left on device).\n"},
      {"a preview onto a full disk",
       {"-cSYSMSG.DAT", "-q", "-n"},
       "\nUnable to write to standard output (No space left on device).\n"},
      {"a tag no area carries, listed onto a full disk",
       {"-cSYSMSG.DAT", "-l", "-aNOSUCH"},
       "\nUnable to locate tag NOSUCH in config file SYSMSG.DAT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board look;
    std::map<std::string, EntryState> before = snapshot(look.dir);
    r = run_binary(look.dir.path(), c.args, "", Stdout::kFull);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_TRUE(snapshot(look.dir) == before);
  }
}

// refusals_test.cc expects a look whose reader went away to end as the
// shell tells SIGPIPE: 128 + 13.
static_assert(SIGPIPE == 13);

}  // namespace
