// The console: where the run's messages go and where its keystrokes come
// from.
#pragma once

#include <cstdio>
#include <functional>

namespace platform {

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null, so that no file opened later can take its place.
void open_standard_descriptors();

// Gives standard output a larger buffer when it is no terminal: a big
// board's progress lines then leave in a few large writes.  Call it before
// anything is written.
void buffer_output();

// The stream every message of the run is written to (standard output).
std::FILE* out();

// Flushes a progress line: at once on a terminal, where the operator watches
// it; into a file or pipe the same bytes go out in larger writes.
void flush_progress();

// Reads one keystroke and returns its byte, or -1 at end of input.
//
// On a terminal the key is read in raw mode, echoed when `echo` is true, and
// the terminal's settings are put back before returning, or before the
// process dies of a signal meanwhile.  When standard input is not a terminal,
// one byte is read from it and nothing is echoed, so a script can answer with
// `printf y | korvane ...`.
int read_key(bool echo);

// Test seams: send messages to `stream` instead of standard output, and take
// keystrokes from `source` instead of standard input.  Passing nullptr (or an
// empty function) restores the real console.
void set_out(std::FILE* stream);
void set_key_source(std::function<int(bool echo)> source);

}  // namespace platform
