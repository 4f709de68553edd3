// The tool killed (SIGKILL) at many points of a large all-areas run: every
// record and index entry is wholly old or wholly new, the Squish list is old
// or new, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "export/index.h"
#include "test_util.h"

extern char** environ;

namespace {

TEST(Kill, KilledRunsLoseNothing) {
  TempDir gen;
  std::string command = std::string(MAKE_BOARD_BINARY) + " big '" + gen.path() +
                        "' 8000 20000";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string dat = read_file(gen.file("SYSMSG.DAT"));
  std::string idx = read_file(gen.file("SYSMSG.IDX"));
  std::string na = read_file(gen.file("FIDONET.NA"));
  std::string old_list = "old list\r\n";

  // The finished run, for the new state of every file.
  std::string new_dat, new_list;
  int kills = 0;
  for (int round = 0; round < 25; ++round) {
    TempDir dir;
    write_file(dir.file("SYSMSG.DAT"), dat);
    write_file(dir.file("SYSMSG.IDX"), idx);
    write_file(dir.file("FIDONET.NA"), na);
    write_file(dir.file("SQUISH.CFG"), old_list);
    write_file(dir.file("keys"), "y");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, dir.file("keys").c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    const char* argv[] = {KORVANE_BINARY, "-cSYSMSG.DAT", "-dFIDONET.NA", "-q",
                          "-rN", "-sSQUISH.CFG", nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, KORVANE_BINARY, &actions, nullptr,
                          const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    bool finish = round == 0;
    if (!finish) {
      usleep(useconds_t(round * 1500));
      kill(pid, SIGKILL);
    }
    int status;
    waitpid(pid, &status, 0);
    std::string got_dat = read_file(dir.file("SYSMSG.DAT"));
    std::string got_idx = read_file(dir.file("SYSMSG.IDX"));
    std::string got_list = read_file(dir.file("SQUISH.CFG"));
    if (finish) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      new_dat = got_dat;
      new_list = got_list;
      ASSERT_NE(new_dat, dat);
      continue;
    }
    kills += WIFSIGNALED(status);
    SCOPED_TRACE("killed after " + std::to_string(round * 1500) + " us");
    ASSERT_EQ(got_dat.size(), dat.size());
    EXPECT_TRUE(pieces_match(got_dat, dat, new_dat, 512));
    EXPECT_TRUE(got_idx.size() == idx.size() ||
                got_idx.size() == index_of(got_dat).size());
    EXPECT_TRUE(pieces_match(got_idx, idx, index_of(got_dat), 22));
    EXPECT_TRUE(got_list == old_list || got_list == new_list);
    // A killed process cannot remove its temporary list; what may be left
    // is that file alone, never a damaged list.
    std::vector<std::string> names = list_folder(dir.path());
    std::vector<std::string> ours;
    for (const std::string& n : names) {
      if (n.rfind("SQUISH.CFG.korvane-", 0) != 0) {
        ours.push_back(n);
      }
    }
    EXPECT_LE(names.size() - ours.size(), 1u);
    EXPECT_EQ(ours, (std::vector<std::string>{"FIDONET.NA", "SQUISH.CFG",
                                              "SYSMSG.DAT", "SYSMSG.IDX",
                                              "keys"}));
  }
  EXPECT_GT(kills, 5);
}

}  // namespace
