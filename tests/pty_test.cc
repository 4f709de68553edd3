// The raw-key path: the binary run under a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "test_util.h"

namespace {

struct PtyRun {
  int master = -1;
  pid_t pid = -1;
  std::string seen;

  PtyRun(const std::string& folder, std::vector<std::string> args) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) {
        _exit(127);
      }
      std::vector<char*> argv;
      std::string program = KORVANE_BINARY;
      argv.push_back(program.data());
      for (std::string& a : args) {
        argv.push_back(a.data());
      }
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }

  // Reads until `text` has been seen, or five seconds pass.
  bool wait_for(const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) {
        return false;
      }
      pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
          return seen.find(text) != std::string::npos;
        }
        seen.append(buf, size_t(n));
      }
    }
    return true;
  }

  // Types `keys` once the tool has had time to put the terminal in raw mode.
  void type(const std::string& keys) {
    usleep(100000);
    ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  int finish() {
    wait_for("\x01never");  // drain to end of output
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool terminal_restored() {
    termios t;
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) &&
           (t.c_lflag & ECHO);
  }

  ~PtyRun() {
    if (master >= 0) {
      close(master);
    }
  }
};

TEST(Terminal, UsagePauseReadsOneKeyWithoutEcho) {
  TempDir dir;
  PtyRun run(dir.path(), {});
  ASSERT_TRUE(run.wait_for("[Press any key]")) << run.seen;
  run.type("z");
  EXPECT_EQ(run.finish(), 1);
  size_t pause = run.seen.find("[Press any key]");
  // The examples follow straight on: the key was not echoed.
  EXPECT_EQ(run.seen.substr(pause + 15, 17), "\r\n\r\nExamples:\r\n\r\n");
  EXPECT_TRUE(run.terminal_restored());
}

TEST(Terminal, ConfirmationEchoesTheKey) {
  for (const char* key : {"n", "y"}) {
    TempDir dir;
    write_file(dir.file("SYSMSG.DAT"), "");
    write_file(dir.file("SYSMSG.IDX"), "");
    PtyRun run(dir.path(), {"-cSYSMSG.DAT"});
    ASSERT_TRUE(run.wait_for("Okay to continue? ")) << run.seen;
    run.type(key);
    int status = run.finish();
    EXPECT_NE(run.seen.find(std::string("Okay to continue? ") + key + "\r\n"),
              std::string::npos)
        << run.seen;
    EXPECT_EQ(status, key[0] == 'y' ? 0 : 1) << run.seen;
    EXPECT_TRUE(run.terminal_restored());
  }
}

// A function key sends several bytes at once; it is one answer, and not Y.
TEST(Terminal, AnArrowKeyIsOneAnswer) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), "");
  write_file(dir.file("SYSMSG.IDX"), "");
  PtyRun run(dir.path(), {"-cSYSMSG.DAT"});
  ASSERT_TRUE(run.wait_for("Okay to continue? ")) << run.seen;
  run.type("\x1b[Ay");  // up arrow, then a y that must not count
  EXPECT_EQ(run.finish(), 1) << run.seen;
  EXPECT_NE(run.seen.find("\r\nOperation aborted.\r\n"), std::string::npos)
      << run.seen;
  EXPECT_TRUE(run.terminal_restored());
}

TEST(Terminal, InterruptAtThePromptRestoresTheTerminal) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), "");
  PtyRun run(dir.path(), {"-cSYSMSG.DAT"});
  ASSERT_TRUE(run.wait_for("Okay to continue? ")) << run.seen;
  run.type("\x03");  // Ctrl-C
  int status = 0;
  run.wait_for("\x01never");
  waitpid(run.pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_TRUE(run.terminal_restored());
}

}  // namespace
