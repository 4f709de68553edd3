// The console on Windows.  A console is what GetConsoleMode() accepts; text
// shown there is written as its characters (WriteConsoleW), so that UTF-8
// shows whatever the console's code page; a key is read as an input event.
// Redirected, standard output and error take the tool's bytes unchanged, in
// binary mode, and a key is one byte of standard input, as on POSIX.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/console_system.h"
#include "platform/signals.h"
#include "platform/signals_windows.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

HANDLE handle_of(int fd) { return HANDLE(_get_osfhandle(fd)); }

HANDLE handle_of(std::FILE* stream) {
  int fd = _fileno(stream);
  return fd < 0 ? INVALID_HANDLE_VALUE : handle_of(fd);
}

bool is_console(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetConsoleMode(handle, &mode) != 0;
}

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Writes `text` (UTF-8) on the console `screen` as its characters: 0, or
// the reason it failed.
int put_console(HANDLE screen, std::string_view text) {
  std::wstring wide = to_utf16(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    // In pieces a console of any age takes, a surrogate pair kept whole.
    size_t piece = std::min<size_t>(rest.size(), 8192);
    if (piece < rest.size() && is_high_surrogate(rest[piece - 1])) {
      --piece;
    }
    DWORD written = 0;
    if (!WriteConsoleW(screen, rest.data(), DWORD(piece), &written, nullptr) ||
        written == 0) {
      return EIO;
    }
    rest.remove_prefix(std::min<size_t>(written, rest.size()));
  }
  return 0;
}

// The console's screen, for the dialogue and the echo, opened once; null
// when the process has no console.
HANDLE console_screen() {
  static HANDLE screen = INVALID_HANDLE_VALUE;
  if (screen == INVALID_HANDLE_VALUE) {
    screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
      screen = nullptr;
    }
  }
  return screen;
}

// The first key pressed on the console `input` that gives a character.
int read_console_key(HANDLE input, bool echo) {
  HANDLE noted = HANDLE(noted_signal_event());
  for (;;) {
    // One that came while the question was being shown counts too.
    if (held_signal() != 0) {
      return kInterrupted;
    }
    HANDLE waits[2] = {input, noted};
    DWORD wait = WaitForMultipleObjects(noted != nullptr ? 2 : 1, waits, FALSE,
                                        INFINITE);
    if (wait == WAIT_OBJECT_0 + 1) {
      continue;
    }
    INPUT_RECORD record;
    DWORD count = 0;
    if (wait != WAIT_OBJECT_0 ||
        !ReadConsoleInputW(input, &record, 1, &count)) {
      return kEndOfInput;
    }
    // Key releases, the mouse, the window's size, and a Shift or Ctrl that
    // gives no character are passed over.
    if (count != 1 || record.EventType != KEY_EVENT ||
        !record.Event.KeyEvent.bKeyDown ||
        record.Event.KeyEvent.uChar.UnicodeChar == 0) {
      continue;
    }
    std::wstring typed(1, record.Event.KeyEvent.uChar.UnicodeChar);
    if (is_high_surrogate(typed[0])) {
      // The second half of the character comes as a key of its own.
      INPUT_RECORD next;
      if (PeekConsoleInputW(input, &next, 1, &count) && count == 1 &&
          next.EventType == KEY_EVENT && next.Event.KeyEvent.bKeyDown) {
        typed += next.Event.KeyEvent.uChar.UnicodeChar;
      }
    }
    // The rest of what was typed (the key's release, the keys a function
    // key sends) goes, as a terminal's input is flushed.
    FlushConsoleInputBuffer(input);
    if (typed == L"\r") {
      typed = L"\n";  // as a terminal turns Enter into a newline
    }
    std::string key = to_utf8(typed);
    if (echo && (typed[0] >= L' ' || typed == L"\n")) {
      if (HANDLE screen = console_screen(); screen != nullptr) {
        put_console(screen, key);
      }
    }
    return (unsigned char)key[0];
  }
}

// A read of one byte from standard input.
struct ByteRead {
  HANDLE input;
  unsigned char byte;
  DWORD count;
  BOOL done;
};

DWORD WINAPI read_byte(void* read) {
  ByteRead* r = static_cast<ByteRead*>(read);
  r->done = ReadFile(r->input, &r->byte, 1, &r->count, nullptr);
  return 0;
}

// One byte of standard input when it is no console.  While events are held
// the byte is read by a thread of its own and awaited beside them (a
// blocking read cannot be interrupted); after an interruption that thread
// is left to the end of the process, which follows.
int read_input_byte(HANDLE input) {
  if (held_signal() != 0) {
    return kInterrupted;
  }
  static ByteRead read;  // outlives an interrupted wait
  read = {input, 0, 0, FALSE};
  HANDLE noted = HANDLE(noted_signal_event());
  HANDLE thread = noted != nullptr
                      ? CreateThread(nullptr, 0, read_byte, &read, 0, nullptr)
                      : nullptr;
  if (thread == nullptr) {
    read_byte(&read);
  } else {
    HANDLE waits[2] = {thread, noted};
    DWORD wait = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    CloseHandle(thread);
    if (wait != WAIT_OBJECT_0) {
      return kInterrupted;
    }
  }
  return read.done && read.count == 1 ? read.byte : kEndOfInput;
}

}  // namespace

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    intptr_t handle = _get_osfhandle(fd);
    // -2: a standard descriptor with no handle behind it.
    if (handle == -1 || handle == -2) {
      int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
      }
    }
  }
}

void buffer_output() {
  static char buffer[1 << 16];
  if (!is_console(handle_of(stdout))) {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

void prepare_process() {
  // Before anything else: no file this run opens may become its standard
  // output.
  open_standard_descriptors();
  // "\n" stays "\n": the tool's output is the same bytes as on POSIX.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A drive with no disk in it fails the open instead of asking in a
  // window.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  buffer_output();
}

namespace console_system {

bool is_terminal(std::FILE* stream) { return is_console(handle_of(stream)); }

bool speaks_utf8() { return true; }

int write_failure(int error) {
  // The C library says EPIPE or EINVAL for a pipe whose reader went away,
  // and keeps the system's error in _doserrno (GetLastError() is lost by
  // then).  Wine says ERROR_PIPE_NOT_CONNECTED where Windows says
  // ERROR_NO_DATA.
  unsigned long system_error = _doserrno;
  _doserrno = 0;
  if (error == EPIPE ||
      (error == EINVAL &&
       (system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
        system_error == ERROR_PIPE_NOT_CONNECTED))) {
    return EPIPE;
  }
  return error;
}

bool write_console(std::FILE* stream, std::string_view text, int* error) {
  // Standard output and error only, each asked once.
  static int console[3] = {-1, -1, -1};
  int fd = _fileno(stream);
  if (fd != 1 && fd != 2) {
    return false;
  }
  if (console[fd] < 0) {
    console[fd] = is_console(handle_of(fd));
  }
  if (console[fd] == 0) {
    return false;
  }
  std::fflush(stream);
  *error = put_console(handle_of(fd), text);
  return true;
}

void show_on_terminal(std::string_view text, bool summary, bool out_replaced) {
  static bool decided = false;
  static HANDLE screen = nullptr;
  static bool out_is_pipe = false;
  if (!decided) {
    decided = true;
    if (is_console(GetStdHandle(STD_INPUT_HANDLE)) &&
        !is_console(handle_of(stdout)) && !out_replaced) {
      screen = console_screen();
      out_is_pipe = GetFileType(handle_of(stdout)) == FILE_TYPE_PIPE;
    }
  }
  if (screen != nullptr && !(summary && out_is_pipe)) {
    put_console(screen, text);
  }
}

int read_key(bool echo, std::string_view) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (is_console(input)) {
    return read_console_key(input, echo);
  }
  return read_input_byte(input);
}

}  // namespace console_system
}  // namespace platform
