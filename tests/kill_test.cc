// The tool killed (SIGKILL) at many points of a large all-areas run, some
// of them inside the write of the index: every record is wholly old or
// wholly new, the index is the old one or the one of records that are all
// new, the Squish list is old or new, and the next run repairs everything
// and removes the temporary files the killed one left.
//
// The run is the tool's own, in a forked copy of this process, on a
// FaultEnv that writes at most a page at a time and takes a moment over
// each write, so that a kill can land between any two pieces.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "board_bytes.h"
#include "fault_env.h"
#include "platform/console.h"
#include "run.h"
#include "test_util.h"

namespace {

const std::vector<std::string> kBoard = {"FIDONET.NA", "SQUISH.CFG",
                                         "SYSMSG.DAT", "SYSMSG.IDX"};

// Whether descriptor `fd` is open on the index's temporary file.
bool is_index_temp(int fd) {
  char name[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
  return n > 0 && std::string(name, size_t(n)).find("/SYSMSG.IDX.korvane-") !=
                      std::string::npos;
}

// Starts the run in a child; it writes one byte to `signal_fd` when it
// begins to write the index.
pid_t start(const TempDir& dir, int signal_fd) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  platform::set_out(sink);
  ScriptedKeys keys("y");
  FaultEnv env;
  env.max_write = 4096;
  bool told = false;
  env.before = [&](FileOp op, int fd, const char*) {
    if (op != FileOp::kWrite) {
      return;
    }
    if (!told && is_index_temp(fd)) {
      told = true;
      ssize_t ignored = write(signal_fd, "i", 1);
      (void)ignored;
    }
    usleep(100);
  };
  std::string c = "-c" + dir.file("SYSMSG.DAT");
  std::string d = "-d" + dir.file("FIDONET.NA");
  std::string s = "-s" + dir.file("SQUISH.CFG");
  const char* argv[] = {"korvane", c.c_str(), d.c_str(),
                        "-q",      "-rN",     s.c_str()};
  _exit(run_korvane(6, argv, env));
}

int finish(pid_t pid) {
  int status;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);

  // The finished run, for the new state of every file, and how long it
  // takes.
  std::string new_dat, new_list;
  long run_us;
  {
    TempDir dir;
    lay_out(dir);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(finish(start(dir, pipe_fds[1])), 0);
    run_us = long(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - t0)
                      .count());
    char mark;
    ASSERT_EQ(read(pipe_fds[0], &mark, 1), 1);
    new_dat = read_file(dir.file("SYSMSG.DAT"));
    new_list = read_file(dir.file("SQUISH.CFG"));
    ASSERT_NE(new_dat, dat);
    ASSERT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(new_dat));
  }

  std::mt19937 random(20261222);
  int killed = 0, inside_index = 0, left_over = 0;
  const int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    lay_out(dir);
    // Half the kills at any point of the run, half while the index is
    // being written.
    bool in_index = round % 2 == 1;
    pid_t pid = start(dir, pipe_fds[1]);
    if (in_index) {
      char mark;
      ASSERT_EQ(read(pipe_fds[0], &mark, 1), 1);
      usleep(useconds_t(random() % 3000));
    } else {
      usleep(useconds_t(random() % run_us));
    }
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    killed += WIFSIGNALED(status);
    // Drain a mark of a run killed after it began the index.
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(pipe_fds[0], &ready);
    timeval now = {0, 0};
    if (!in_index &&
        select(pipe_fds[0] + 1, &ready, nullptr, nullptr, &now) > 0) {
      char mark;
      ASSERT_EQ(read(pipe_fds[0], &mark, 1), 1);
    }

    SCOPED_TRACE("round " + std::to_string(round));
    std::string got_dat = read_file(dir.file("SYSMSG.DAT"));
    std::string got_idx = read_file(dir.file("SYSMSG.IDX"));
    std::string got_list = read_file(dir.file("SQUISH.CFG"));
    ASSERT_EQ(got_dat.size(), dat.size());
    EXPECT_TRUE(pieces_match(got_dat, dat, new_dat, 512));
    // Never ahead of its records, and never a mix.
    EXPECT_TRUE(got_idx == idx ||
                (got_idx == expected_index(new_dat) && got_dat == new_dat));
    inside_index += in_index && got_idx == idx && WIFSIGNALED(status);
    EXPECT_TRUE(got_list == old_list || got_list == new_list);
    // A killed process cannot remove its temporary files: one of each may
    // be left, and the next run removes them.
    std::vector<std::string> others;
    size_t temps[2] = {0, 0};
    for (const std::string& n : list_folder(dir.path())) {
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
    EXPECT_EQ(others, kBoard);

    // A rerun repairs everything and leaves no temporary file.
    RunResult again = run_binary(
        dir.path(),
        {"-cSYSMSG.DAT", "-dFIDONET.NA", "-q", "-rN", "-sSQUISH.CFG"}, "y");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_file(dir.file("SYSMSG.DAT")), new_dat);
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(new_dat));
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), new_list);
    EXPECT_EQ(list_folder(dir.path()), kBoard);
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  std::printf(
      "%d of %d runs killed, %d of them inside the index write; %d left a "
      "temporary file\n",
      killed, kRounds, inside_index, left_over);
  EXPECT_GT(killed, kRounds / 2);
  EXPECT_GT(inside_index, 3) << "kills must land inside the index write";
}

}  // namespace
