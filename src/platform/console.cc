#include "platform/console.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

std::FILE* g_out = nullptr;
std::function<int(bool)> g_key_source;

// The terminal's settings while a key is awaited in raw mode, and the raw
// settings put in their place; the signal handlers need both, to put the
// terminal back and to take it again after a stop.
termios g_saved_termios;
termios g_raw_termios;
volatile sig_atomic_t g_raw_active = 0;

const int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old_actions[sizeof(kRestoreSignals) / sizeof(int)];

void restore_and_die(int sig) {
  if (g_raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    g_raw_active = 0;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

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

int read_byte() {
  unsigned char c;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) {
      return c;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    return -1;
  }
}

int read_terminal_key(bool echo) {
  if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) {
    return read_byte();
  }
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

  struct sigaction action = {};
  action.sa_handler = restore_and_die;
  sigemptyset(&action.sa_mask);
  // A signal the tool was started to ignore (a hangup under nohup) stays
  // ignored; the others put the terminal back before they end the run.
  for (size_t i = 0; i < sizeof(kRestoreSignals) / sizeof(int); ++i) {
    sigaction(kRestoreSignals[i], nullptr, &g_old_actions[i]);
    if (g_old_actions[i].sa_handler != SIG_IGN) {
      sigaction(kRestoreSignals[i], &action, nullptr);
    }
  }
  // Only a stop with the default action is taken over: a process told to
  // ignore Ctrl-Z goes on ignoring it.
  struct sigaction old_stop;
  sigaction(SIGTSTP, nullptr, &old_stop);
  bool catch_stop =
      !(old_stop.sa_flags & SA_SIGINFO) && old_stop.sa_handler == SIG_DFL;
  if (catch_stop) {
    action.sa_handler = stop_with_terminal_restored;
    sigaction(SIGTSTP, &action, nullptr);
  }
  g_raw_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_termios);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  // A stop interrupts the read (no SA_RESTART), and read_byte() reads again.
  int key = read_byte();
  // A function key sends several bytes; drop the rest of them so that they
  // do not reach the shell after the run.
  tcflush(STDIN_FILENO, TCIFLUSH);

  sigprocmask(SIG_BLOCK, &stop_only, nullptr);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  g_raw_active = 0;
  if (catch_stop) {
    sigaction(SIGTSTP, &old_stop, nullptr);
  }
  for (size_t i = 0; i < sizeof(kRestoreSignals) / sizeof(int); ++i) {
    sigaction(kRestoreSignals[i], &g_old_actions[i], nullptr);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return key;
}

}  // namespace

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is this one.
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        close(opened);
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

std::FILE* out() { return g_out ? g_out : stdout; }

void set_out(std::FILE* stream) { g_out = stream; }

void set_key_source(std::function<int(bool)> source) {
  g_key_source = std::move(source);
}

void flush_progress() {
  static int tty = -1;
  if (tty < 0 || g_out) {
    int fd = fileno(out());
    tty = fd >= 0 && isatty(fd) ? 1 : 0;
  }
  if (tty) {
    std::fflush(out());
  }
}

int read_key(bool echo) {
  if (g_key_source) {
    return g_key_source(echo);
  }
  if (isatty(STDIN_FILENO)) {
    return read_terminal_key(echo);
  }
  return read_byte();
}

}  // namespace platform
