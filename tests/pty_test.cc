// The raw-key path: the binary run under a pseudo-terminal.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "test_util.h"

namespace {

// Runs the tool in `folder` with `args` in place of this process; its
// standard output goes to `out` when that is a descriptor.
void exec_tool(const std::string& folder, std::vector<std::string> args,
               int out = -1) {
  if (chdir(folder.c_str()) != 0) {
    _exit(127);
  }
  if (out >= 0 && dup2(out, STDOUT_FILENO) < 0) {
    _exit(127);
  }
  std::vector<std::string> words = built_command(KORVANE_BINARY, args);
  std::vector<char*> argv = argv_of(words);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The smallest job-control shell: it runs the tool in a process group of its
// own that holds the terminal, so that the group is not orphaned and Ctrl-Z
// really stops it.  At each stop it takes the terminal back, sends the
// terminal's local modes as the tool left them to `report`, and puts its own
// settings back, as an interactive shell does before its next prompt.  A byte
// from `resume` then does what `fg` does.  It exits with the tool's status.
void job_shell(const std::string& folder, std::vector<std::string> args,
               int report, int resume) {
  // The shell is in the background while the tool holds the terminal, and
  // must still be able to take the terminal back.
  signal(SIGTTOU, SIG_IGN);
  termios shell_modes;
  tcgetattr(STDIN_FILENO, &shell_modes);
  pid_t tool = fork();
  if (tool == 0) {
    // Shell and tool both set the group and the terminal's foreground group,
    // so that the tool never reads from the terminal before it owns it.
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    exec_tool(folder, std::move(args));
  }
  setpgid(tool, tool);
  tcsetpgrp(STDIN_FILENO, tool);
  for (;;) {
    int status = 0;
    if (waitpid(tool, &status, WUNTRACED) < 0) {
      if (errno == EINTR) {
        continue;
      }
      _exit(126);
    }
    if (!WIFSTOPPED(status)) {
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    termios left;
    tcflag_t lflag = tcgetattr(STDIN_FILENO, &left) == 0 ? left.c_lflag : 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
    char go;
    if (write(report, &lflag, sizeof lflag) != ssize_t(sizeof lflag) ||
        read(resume, &go, 1) != 1) {
      kill(-tool, SIGKILL);
      _exit(126);
    }
    tcsetpgrp(STDIN_FILENO, tool);
    kill(-tool, SIGCONT);
  }
}

struct PtyRun {
  int master = -1;
  pid_t pid = -1;
  std::string seen;
  // Only for a run under job_shell(): where its stop reports arrive, and
  // where a byte continues the tool.
  int stops = -1;
  int resume = -1;
  // The other end closed: the run is over, or about to be.
  bool hung_up = false;

  PtyRun(const std::string& folder, std::vector<std::string> args) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      exec_tool(folder, std::move(args));
    }
  }

  // The tool's standard output goes to `out`, its input stays the terminal.
  PtyRun(const std::string& folder, std::vector<std::string> args, int out) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      exec_tool(folder, std::move(args), out);
    }
  }

  struct UnderJobShell {};
  PtyRun(const std::string& folder, std::vector<std::string> args,
         UnderJobShell) {
    int report[2];
    int go[2];
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0) {
      return;
    }
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      close(report[0]);
      close(go[1]);
      job_shell(folder, std::move(args), report[1], go[0]);
    }
    close(report[1]);
    close(go[0]);
    stops = report[0];
    resume = go[1];
  }

  // Reads until `text` has been seen (after `from`), or five seconds pass.
  bool wait_for(const std::string& text) { return wait_for_from(0, text); }
  bool wait_for_from(size_t from, const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) {
        return false;
      }
      pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
          hung_up = true;
          return seen.find(text, from) != std::string::npos;
        }
        seen.append(buf, size_t(n));
      }
    }
    return true;
  }

  // Waits up to five seconds for the tool to put the terminal in raw mode.
  bool wait_for_raw_mode() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      termios t;
      if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON)) {
        return true;
      }
      if (std::chrono::steady_clock::now() > until) {
        return false;
      }
      usleep(5000);
    }
  }

  // Types `keys` once the tool awaits a key in raw mode; typed earlier, the
  // line discipline would keep them for a line that never ends.
  void type(const std::string& keys) {
    ASSERT_TRUE(wait_for_raw_mode()) << seen;
    ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // Waits up to five seconds for the job shell to see the tool stop; gives
  // the terminal's local modes at the stop.
  bool wait_for_stop(tcflag_t* lflag) {
    pollfd p = {stops, POLLIN, 0};
    return poll(&p, 1, 5000) == 1 &&
           read(stops, lflag, sizeof *lflag) == ssize_t(sizeof *lflag);
  }

  // Continues the stopped tool, as `fg` does.
  bool continue_tool() { return write(resume, "g", 1) == 1; }

  int finish() {
    wait_for("\x01never");  // drain to end of output
    // Five seconds without the end of output: the run waits for something
    // that will not come, and would hold the test up for ever.
    if (!hung_up) {
      kill(pid, SIGKILL);
    }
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
    for (int fd : {master, stops, resume}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    // A run a failed test left behind hangs up with the terminal; reap it.
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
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

// Ctrl-C at the prompt puts the terminal back, removes the temporary files
// the checks made, and ends the run by the signal.
TEST(Terminal, InterruptAtThePromptRestoresTheTerminal) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), "");
  write_file(dir.file("SYSMSG.IDX"), "");
  PtyRun run(dir.path(), {"-cSYSMSG.DAT", "-b", "-sSQUISH.CFG"});
  ASSERT_TRUE(run.wait_for("Okay to continue? ")) << run.seen;
  run.type("\x03");  // Ctrl-C
  int status = 0;
  run.wait_for("\x01never");
  waitpid(run.pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_TRUE(run.terminal_restored());
  EXPECT_EQ(list_folder(dir.path()),
            (std::vector<std::string>{"SYSMSG.DAT", "SYSMSG.IDX"}));
}

// Ctrl-Z at the prompt left the terminal raw under the shell, and after `fg`
// the prompt waited for Enter, since the shell had put its own modes back;
// and it waited silently, the question gone from the screen.
TEST(Terminal, StopAtThePromptRestoresAndResumesRawMode) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), "");
  write_file(dir.file("SYSMSG.IDX"), "");
  PtyRun run(dir.path(), {"-cSYSMSG.DAT"}, PtyRun::UnderJobShell());
  ASSERT_GE(run.stops, 0);
  ASSERT_TRUE(run.wait_for("Okay to continue? ")) << run.seen;
  ASSERT_NO_FATAL_FAILURE(run.type("\x1a"));  // Ctrl-Z
  tcflag_t stopped_modes = 0;
  ASSERT_TRUE(run.wait_for_stop(&stopped_modes)) << run.seen;
  EXPECT_TRUE(stopped_modes & ICANON);
  EXPECT_TRUE(stopped_modes & ECHO);
  ASSERT_TRUE(run.continue_tool());
  size_t first = run.seen.find("Okay to continue? ");
  ASSERT_TRUE(run.wait_for_from(first + 1, "Okay to continue? ")) << run.seen;
  ASSERT_NO_FATAL_FAILURE(run.type("y"));  // no Enter
  int status = run.finish();
  EXPECT_NE(run.seen.find("Writing Index. . . Done."), std::string::npos)
      << run.seen;
  EXPECT_EQ(status, 0) << run.seen;
  EXPECT_TRUE(run.terminal_restored());
}

// With standard output going to a file, the summary and the prompt went
// into the file and the terminal stayed blank while the tool waited.
TEST(Terminal, TheDialogueReachesTheTerminalWhenOutputIsRedirected) {
  for (bool to_pipe : {false, true}) {
    SCOPED_TRACE(to_pipe ? "a pipe" : "a file");
    TempDir dir;
    write_file(dir.file("SYSMSG.DAT"), "");
    write_file(dir.file("SYSMSG.IDX"), "");
    int fds[2];
    std::string log = dir.file("run.log");
    if (to_pipe) {
      ASSERT_EQ(pipe(fds), 0);
    } else {
      fds[1] = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      fds[0] = -1;
    }
    PtyRun run(dir.path(), {"-cSYSMSG.DAT"}, fds[1]);
    close(fds[1]);
    ASSERT_TRUE(run.wait_for("Okay to continue? ")) << run.seen;
    run.type("y");
    EXPECT_EQ(run.finish(), 0) << run.seen;
    std::string out;
    if (to_pipe) {
      char buf[4096];
      ssize_t n;
      while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, size_t(n));
      }
      close(fds[0]);
    } else {
      out = read_file(log);
    }
    // The terminal shows the question and the answer; the summary too,
    // unless a pipe's reader shows it already.
    EXPECT_NE(run.seen.find("\r\n\r\nOkay to continue? y\r\n"),
              std::string::npos)
        << run.seen;
    EXPECT_EQ(
        run.seen.find("Config. File (-c): SYSMSG.DAT") != std::string::npos,
        !to_pipe)
        << run.seen;
    // Standard output still receives everything, as before.
    EXPECT_NE(out.find("Config. File (-c): SYSMSG.DAT"), std::string::npos);
    EXPECT_NE(out.find("\n\nOkay to continue? \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Writing Index. . . Done."), std::string::npos);
    EXPECT_EQ(run.seen.find("Writing Index"), std::string::npos);
  }
}

}  // namespace
