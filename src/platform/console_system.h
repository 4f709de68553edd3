// What the console (console.cc) asks of the system it runs on: one
// implementation per system, console_posix.cc and console_windows.cc.  Only
// console.cc and those files include this.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform::console_system {

// Whether `stream` is a terminal (a console on Windows).
bool is_terminal(std::FILE* stream);

// Whether the console shows text as UTF-8, when no test has said.
bool speaks_utf8();

// The reason a failed write on the output gives (errno's, after it): EPIPE
// when its reader went away, however the system says that.
int write_failure(int error);

// Writes `text` on `stream` when it is a console that takes text other than
// as bytes, and returns true, with *error 0 or the reason the write failed;
// returns false, writing nothing, when the bytes are to be written as they
// are.
bool write_console(std::FILE* stream, std::string_view text, int* error);

// Shows `text` of the dialogue also on the operator's terminal when
// standard input is one and standard output is not (see show_dialogue()).
// `out_replaced`: the output goes to a stream a test gave.
void show_on_terminal(std::string_view text, bool summary, bool out_replaced);

// Reads one keystroke from standard input (see ask()); `again` is shown
// when the process was stopped and continued meanwhile.
int read_key(bool echo, std::string_view again);

}  // namespace platform::console_system
