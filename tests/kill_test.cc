// The tool killed (SIGKILL) at many points of a large all-areas run: every
// record and index entry is wholly old or wholly new, the Squish list is old
// or new, and the next run repairs everything and removes a temporary file
// the killed one left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board_bytes.h"
#include "test_util.h"

extern char** environ;

namespace {

TEST(Kill, KilledRunsLoseNothing) {
  TempDir gen;
  std::string command =
      std::string(MAKE_BOARD_BINARY) + " big '" + gen.path() + "' 8000 20000";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string dat = read_file(gen.file("SYSMSG.DAT"));
  std::string idx = read_file(gen.file("SYSMSG.IDX"));
  std::string na = read_file(gen.file("FIDONET.NA"));
  std::string old_list = "old list\r\n";

  auto lay_out = [&](const TempDir& dir) {
    write_file(dir.file("SYSMSG.DAT"), dat);
    write_file(dir.file("SYSMSG.IDX"), idx);
    write_file(dir.file("FIDONET.NA"), na);
    write_file(dir.file("SQUISH.CFG"), old_list);
  };
  // Starts a run in `dir`; the caller waits for it or kills it.
  auto start = [](const TempDir& dir, pid_t* pid) {
    write_file(dir.file("keys"), "y");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, dir.file("keys").c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    const char* argv[] = {KORVANE_BINARY, "-cSYSMSG.DAT", "-dFIDONET.NA", "-q",
                          "-rN",          "-sSQUISH.CFG", nullptr};
    int r = posix_spawn(pid, KORVANE_BINARY, &actions, nullptr,
                        const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0;
  };
  auto finish = [](pid_t pid) {
    int status;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::vector<std::string> board = {"FIDONET.NA", "SQUISH.CFG",
                                          "SYSMSG.DAT", "SYSMSG.IDX", "keys"};

  // The finished run, for the new state of every file.
  std::string new_dat, new_list;
  {
    TempDir dir;
    lay_out(dir);
    pid_t pid;
    ASSERT_TRUE(start(dir, &pid));
    ASSERT_EQ(finish(pid), 0);
    new_dat = read_file(dir.file("SYSMSG.DAT"));
    new_list = read_file(dir.file("SQUISH.CFG"));
    ASSERT_NE(new_dat, dat);
  }
  int kills = 0;
  int left_over = 0;
  for (int round = 1; round < 25; ++round) {
    TempDir dir;
    lay_out(dir);
    pid_t pid;
    ASSERT_TRUE(start(dir, &pid));
    usleep(useconds_t(round * 1500));
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    kills += WIFSIGNALED(status);
    SCOPED_TRACE("killed after " + std::to_string(round * 1500) + " us");
    std::string got_dat = read_file(dir.file("SYSMSG.DAT"));
    std::string got_idx = read_file(dir.file("SYSMSG.IDX"));
    std::string got_list = read_file(dir.file("SQUISH.CFG"));
    ASSERT_EQ(got_dat.size(), dat.size());
    EXPECT_TRUE(pieces_match(got_dat, dat, new_dat, 512));
    // The index is the old one, or the new one over records that are all
    // new: never ahead of its records.
    EXPECT_TRUE(got_idx == idx ||
                (got_idx == expected_index(new_dat) && got_dat == new_dat));
    EXPECT_TRUE(got_list == old_list || got_list == new_list);
    // A killed process cannot remove its temporary files: one of each may
    // be left, and the next run removes them.
    std::vector<std::string> names = list_folder(dir.path());
    std::vector<std::string> others;
    size_t temps[2] = {0, 0};
    for (const std::string& n : names) {
      if (n.rfind("SQUISH.CFG.korvane-", 0) == 0) {
        ++temps[0];
      } else if (n.rfind("SYSMSG.IDX.korvane-", 0) == 0) {
        ++temps[1];
      } else {
        others.push_back(n);
      }
    }
    EXPECT_LE(temps[0], 1u);
    EXPECT_LE(temps[1], 1u);
    left_over += temps[0] + temps[1] > 0;
    EXPECT_EQ(others, board);

    // A rerun repairs everything and leaves no temporary file.
    ASSERT_TRUE(start(dir, &pid));
    EXPECT_EQ(finish(pid), 0);
    EXPECT_EQ(read_file(dir.file("SYSMSG.DAT")), new_dat);
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(new_dat));
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), new_list);
    EXPECT_EQ(list_folder(dir.path()), board);
  }
  std::printf("%d of 24 runs killed, %d left a temporary file\n", kills,
              left_over);
  EXPECT_GT(kills, 5);
}

}  // namespace
