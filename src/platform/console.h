// The console: where the run's output and its diagnostics go, what the
// operator's terminal can show, and where keystrokes come from.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

namespace platform {

// Readies the process for a run, before anything else: its standard
// streams (open_standard_descriptors(), buffer_output(); binary mode on
// Windows, so that "\n" stays "\n"), a reader of the output that goes away
// or a write past the size limit failing the write instead of killing the
// run, and the console's character set for the texts typed and shown.
void prepare_process();

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null (NUL), so that no file opened later can take its place.
void open_standard_descriptors();

// Gives standard output a larger buffer when it is no terminal: a big
// board's output then leaves in a few large writes.  Call it before
// anything is written.
void buffer_output();

// The streams of the run's output (standard output) and of its
// diagnostics (standard error).
std::FILE* out();
std::FILE* err();

// Writes to standard output, and flushes it.  The reason the first write
// or flush failed is kept: out_error().  While end_on_broken_pipe() is on,
// one that finds its reader gone (EPIPE) ends the process by SIGPIPE (on
// Windows with status 0) at once, as `ls | head -1` ends; it is on from the
// start.  On a console that takes text other than as bytes (Windows'), the
// UTF-8 text is written as the console's characters.
void write_out(std::string_view text);
void flush_out();
int out_error();
void end_on_broken_pipe(bool on);

// Writes diagnostics to standard error, and flushes it; written as
// write_out() writes on a console.
void write_err(std::string_view text);

// Whether standard output is a terminal (a console), where progress lines
// are shown.
bool out_is_terminal();

// Whether the locale's character set is UTF-8 (after setlocale(LC_CTYPE,
// "") in prepare_process()): the console then shows text as UTF-8.  Always
// so on Windows, where the arguments arrive as UTF-8 and the console is
// written in its own characters.
bool speaks_utf8();

// Writes `text` of the dialogue with the operator (the banner and summary
// when `summary`, else a question) to standard output, and also to the
// terminal (/dev/tty; CONOUT$ on Windows) when standard input is one and
// standard output is not: the question always, the summary unless standard
// output is a pipe, whose reader already shows it.
void show_dialogue(std::string_view text, bool summary);

// What ask() gives instead of a key.
constexpr int kEndOfInput = -1;
constexpr int kInterrupted = -2;  // a held signal arrived meanwhile

// Shows `question` as dialogue and reads one keystroke: its byte, or one of
// the values above.
//
// On a terminal the key is read in raw mode, echoed when `echo` is true,
// and the terminal's settings are put back before returning, before the
// process dies of a signal, and while it is stopped (Ctrl-Z); after it is
// continued, `again` is shown on the terminal.  When standard input is not
// a terminal, one byte is read from it and nothing is echoed, so a script
// can answer with `printf y | korvane ...`.
//
// On a Windows console the key is the first key pressed that gives a
// character (Enter gives '\n'; one past ASCII gives the first byte of its
// UTF-8), echoed when `echo` is true; Ctrl-Z and `again` do not arise.
int ask(std::string_view question, std::string_view again, bool echo);

// Test seams: send output or diagnostics to `stream` instead of the
// standard ones, take keystrokes from `source` instead of standard input,
// and set whether the console speaks UTF-8.  Passing nullptr (an empty
// function, -1) restores the real console.
void set_out(std::FILE* stream);
void set_err(std::FILE* stream);
void set_key_source(std::function<int(bool echo)> source);
void set_utf8(int utf8);

}  // namespace platform
