// The console on a POSIX system: the terminal (/dev/tty and its settings),
// the locale's character set, and the process's standard descriptors.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_system.h"
#include "platform/signals.h"

namespace platform {
namespace {

// The terminal's settings while a key is awaited in raw mode, and the raw
// settings put in their place; the signal handlers need both, to put the
// terminal back and to take it again after a stop.
termios g_saved_termios;
termios g_raw_termios;
volatile sig_atomic_t g_raw_active = 0;
volatile sig_atomic_t g_resumed = 0;

// Ended at once, with the terminal put back, while they are not held for
// the run.
const int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kRestoreCount = sizeof kRestoreSignals / sizeof(int);
struct sigaction g_old_actions[kRestoreCount];
bool g_replaced[kRestoreCount];

void restore_and_die(int sig) {
  if (g_raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    g_raw_active = 0;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void note_resumed(int) { g_resumed = 1; }

// Ctrl-Z while a key is awaited.  The shell takes the terminal as the tool
// left it, so the saved settings go back before the process stops; the stop
// itself is the default action, raised again with this handler out of the
// way.  The signal is blocked while its handler runs, hence the unblocking:
// raise() stops the process only once it is delivered.  Execution carries on
// after raise() when the shell continues the process (fg), and the terminal
// is in whatever state the shell left it, so raw mode is set again.  In an
// orphaned process group the kernel drops the stop, and raise() returns at
// once.
void stop_with_terminal_restored(int sig) {
  int saved_errno = errno;
  if (g_raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  }
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, sig);
  sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
  raise(sig);

  action.sa_handler = stop_with_terminal_restored;
  sigaction(sig, &action, nullptr);
  if (g_raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_termios);
  }
  errno = saved_errno;
}

// The terminal, when the dialogue is to be shown there besides standard
// output; -1 when not.  Opened once.
int dialogue_terminal(bool summary, bool out_replaced) {
  static int tty = -2;
  static bool out_is_pipe = false;
  if (tty == -2) {
    tty = -1;
    struct stat st;
    if (isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO) && !out_replaced) {
      tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
      out_is_pipe = fstat(STDOUT_FILENO, &st) == 0 &&
                    (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    }
  }
  return summary && out_is_pipe ? -1 : tty;
}

void put_terminal(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    text.remove_prefix(size_t(n));
  }
}

// Shows the question again after the process was stopped and continued,
// on whatever the operator looks at.
void show_again(std::string_view again) {
  if (out_is_terminal()) {
    write_out(again);
    flush_out();
  } else if (int tty = dialogue_terminal(false, false); tty >= 0) {
    put_terminal(tty, again);
  }
}

// One byte of standard input, the question shown again after each stop and
// continue.  A stop and a continue are let in only while the wait for input
// lets them in (ppoll), so that a pair that comes just before the wait is
// seen by the check before it, rather than leaving the wait silent with the
// question gone from the screen.
int read_byte(std::string_view again) {
  sigset_t stop_and_continue;
  sigemptyset(&stop_and_continue);
  sigaddset(&stop_and_continue, SIGTSTP);
  sigaddset(&stop_and_continue, SIGCONT);
  sigset_t waiting_mask;
  sigprocmask(SIG_BLOCK, &stop_and_continue, &waiting_mask);
  int key = kEndOfInput;
  for (;;) {
    // One that came while the question was being shown counts too.
    if (held_signal() != 0) {
      key = kInterrupted;
      break;
    }
    if (g_resumed) {
      g_resumed = 0;
      show_again(again);
    }
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (ppoll(&input, 1, nullptr, &waiting_mask) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    unsigned char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) {
      key = c;
      break;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    break;
  }
  sigprocmask(SIG_SETMASK, &waiting_mask, nullptr);
  return key;
}

void take_signals(bool catch_stop, struct sigaction* old_stop,
                  struct sigaction* old_cont) {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = restore_and_die;
  // A signal the tool was started to ignore (a hangup under nohup) stays
  // ignored, and one held for the run is left to its holder.
  for (size_t i = 0; i < kRestoreCount; ++i) {
    sigaction(kRestoreSignals[i], nullptr, &g_old_actions[i]);
    bool held = holding_signals();
    g_replaced[i] = g_old_actions[i].sa_handler != SIG_IGN && !held;
    if (g_replaced[i]) {
      sigaction(kRestoreSignals[i], &action, nullptr);
    }
  }
  if (catch_stop) {
    action.sa_handler = stop_with_terminal_restored;
    sigaction(SIGTSTP, &action, old_stop);
  }
  action.sa_handler = note_resumed;
  sigaction(SIGCONT, &action, old_cont);
  interrupt_reads(true);
}

void give_back_signals(bool catch_stop, const struct sigaction* old_stop,
                       const struct sigaction* old_cont) {
  interrupt_reads(false);
  sigaction(SIGCONT, old_cont, nullptr);
  if (catch_stop) {
    sigaction(SIGTSTP, old_stop, nullptr);
  }
  for (size_t i = 0; i < kRestoreCount; ++i) {
    if (g_replaced[i]) {
      sigaction(kRestoreSignals[i], &g_old_actions[i], nullptr);
    }
  }
}

int read_key_in_raw_mode(bool echo, std::string_view again) {
  bool terminal = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
  g_raw_termios = g_saved_termios;
  g_raw_termios.c_lflag &= ~(ICANON | ECHO);
  if (echo) {
    g_raw_termios.c_lflag |= ECHO;
  }
  g_raw_termios.c_cc[VMIN] = 1;
  g_raw_termios.c_cc[VTIME] = 0;

  // A stop is held back while raw mode is being entered or left, so that the
  // stop handler never finds the flag and the terminal disagreeing; one that
  // arrives meanwhile is delivered when the mask is put back.
  sigset_t stop_only;
  sigset_t old_mask;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop_only, &old_mask);
  // Only a stop with the default action is taken over: a process told to
  // ignore Ctrl-Z goes on ignoring it.
  struct sigaction old_stop, old_cont;
  sigaction(SIGTSTP, nullptr, &old_stop);
  bool catch_stop = terminal && !(old_stop.sa_flags & SA_SIGINFO) &&
                    old_stop.sa_handler == SIG_DFL;
  g_resumed = 0;
  take_signals(catch_stop, &old_stop, &old_cont);
  if (terminal) {
    g_raw_active = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_termios);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  // A stop or a held signal interrupts the wait (no SA_RESTART).
  int key = read_byte(again);
  if (terminal) {
    // A function key sends several bytes; drop the rest of them so that
    // they do not reach the shell after the run.
    tcflush(STDIN_FILENO, TCIFLUSH);
  }

  sigprocmask(SIG_BLOCK, &stop_only, nullptr);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    g_raw_active = 0;
  }
  give_back_signals(catch_stop, &old_stop, &old_cont);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return key;
}

}  // namespace

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is this one.
      int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::close(opened);
      }
    }
  }
}

void buffer_output() {
  static char buffer[1 << 16];
  if (!isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

void prepare_process() {
  // Before anything else: no file this run opens may become its standard
  // output.
  open_standard_descriptors();
  // A reader that goes away (korvane ... | head) must not kill the run
  // halfway, records changed and index not: the write fails instead, and
  // the run ends with its lost report counted.  A write past ulimit -f
  // fails the same way instead of killing the run.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // The console's character set, for the texts typed and shown.
  setlocale(LC_CTYPE, "");
  buffer_output();
}

namespace console_system {

bool is_terminal(std::FILE* stream) {
  int fd = fileno(stream);
  return fd >= 0 && isatty(fd);
}

bool speaks_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && strcmp(codeset, "UTF-8") == 0;
}

int write_failure(int error) { return error; }

bool write_console(std::FILE*, std::string_view, int*) { return false; }

void show_on_terminal(std::string_view text, bool summary, bool out_replaced) {
  if (int tty = dialogue_terminal(summary, out_replaced); tty >= 0) {
    put_terminal(tty, text);
  }
}

int read_key(bool echo, std::string_view again) {
  return read_key_in_raw_mode(echo, again);
}

}  // namespace console_system
}  // namespace platform
