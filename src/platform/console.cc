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

// The terminal's settings while a key is awaited in raw mode; the signal
// handler needs them to put the terminal back.
termios g_saved_termios;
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
  termios raw = g_saved_termios;
  raw.c_lflag &= ~(ICANON | ECHO);
  if (echo) {
    raw.c_lflag |= ECHO;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  struct sigaction action = {};
  action.sa_handler = restore_and_die;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof(kRestoreSignals) / sizeof(int); ++i) {
    sigaction(kRestoreSignals[i], &action, &g_old_actions[i]);
  }
  g_raw_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  int key = read_byte();
  // A function key sends several bytes; drop the rest of them so that they
  // do not reach the shell after the run.
  tcflush(STDIN_FILENO, TCIFLUSH);

  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  g_raw_active = 0;
  for (size_t i = 0; i < sizeof(kRestoreSignals) / sizeof(int); ++i) {
    sigaction(kRestoreSignals[i], &g_old_actions[i], nullptr);
  }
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
