// The console's part that is the same on every system: the streams and
// the test seams, the output's bookkeeping and the dialogue.  What the
// system does is in console_posix.cc or console_windows.cc.
#include "platform/console.h"

#include <cerrno>

#include "platform/console_system.h"
#include "platform/signals.h"

namespace platform {
namespace {

std::FILE* g_out = nullptr;
std::FILE* g_err = nullptr;
std::function<int(bool)> g_key_source;
// -1 until speaks_utf8 has asked the system, then 0 or 1; set_utf8 can preset it.
int g_utf8 = -1;

int g_out_error = 0;
bool g_end_on_broken_pipe = true;

// Keeps the first failure only, yet tests each one for a broken pipe, so that a reader going away
// after an earlier error still ends the run. A failure that left errno at 0 counts as EIO.
void note_out_failure(int error) {
  error = console_system::write_failure(error != 0 ? error : EIO);
  if (g_out_error == 0) {
    g_out_error = error;
  }
  if (g_end_on_broken_pipe && error == EPIPE) {
    end_by_broken_pipe();
  }
}

}  // namespace

std::FILE* out() { return g_out ? g_out : stdout; }

void write_out(std::string_view text) {
  int error = 0;
  // True means the console has dealt with the text, with or without an error, so fwrite must not
  // send it again.
  if (console_system::write_console(out(), text, &error)) {
    if (error != 0) {
      note_out_failure(error);
    }
    return;
  }
  // Cleared so that an old errno is not taken for this write's: ferror can still be true from an
  // earlier failure.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out()) != text.size() ||
      std::ferror(out())) {
    note_out_failure(errno);
  }
}

void flush_out() {
  errno = 0;
  if (std::fflush(out()) != 0 || std::ferror(out())) {
    note_out_failure(errno);
  }
}

int out_error() { return g_out_error; }

void end_on_broken_pipe(bool on) { g_end_on_broken_pipe = on; }
std::FILE* err() { return g_err ? g_err : stderr; }

void write_err(std::string_view text) {
  int error = 0;
  if (!console_system::write_console(err(), text, &error)) {
    std::fwrite(text.data(), 1, text.size(), err());
  }
  std::fflush(err());
}

bool out_is_terminal() {
  // Asked for every record's progress line: once is enough.
  static std::FILE* asked = nullptr;
  static bool terminal = false;
  // The answer is kept for one stream, so a set_out to another asks again.
  if (asked != out()) {
    asked = out();
    terminal = console_system::is_terminal(asked);
  }
  return terminal;
}

bool speaks_utf8() {
  if (g_utf8 < 0) {
    g_utf8 = console_system::speaks_utf8();
  }
  return g_utf8 == 1;
}

void show_dialogue(std::string_view text, bool summary) {
  write_out(text);
  console_system::show_on_terminal(text, summary, g_out != nullptr);
}

int ask(std::string_view question, std::string_view again, bool echo) {
  show_dialogue(question, false);
  // The question may still sit in the stream's buffer; without the flush the run could wait for a
  // key before showing it.
  flush_out();
  if (g_key_source) {
    return g_key_source(echo);
  }
  return console_system::read_key(echo, again);
}

void set_out(std::FILE* stream) { g_out = stream; }
void set_err(std::FILE* stream) { g_err = stream; }
void set_key_source(std::function<int(bool)> source) {
  g_key_source = std::move(source);
}
void set_utf8(int utf8) { g_utf8 = utf8; }

}  // namespace platform
