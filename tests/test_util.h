// Helpers shared by the tests: scratch folders, files, records, captured
// console output, and running the built binary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "area_record.h"
#include "base/problem.h"
#include "base/settings.h"
#include "platform/console.h"
#include "platform/place.h"

// A new, empty scratch folder that only this user may use, made where the
// system keeps them (files_posix.cc, files_windows.cc); its path.
std::string make_scratch_folder();

// A scratch folder removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);

// Where `path` leads, found as the tool finds its files.  A walk that stops
// short throws, with the path and the reason, and so fails the test.
platform::Place place_of(const std::string& path);
// `path` whole as the name of a place in the working folder, that nothing
// was found at: for a test of what a file's own calls say where the walk
// would have stopped (a folder of the way missing).
platform::Place place_as_given(const std::string& path);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// A new folder at `path`, and a second name `link` for the file `target`;
// both fail the test when the system refuses.
void make_folder(const std::string& path);
void make_hard_link(const std::string& target, const std::string& link);
std::vector<std::string> list_folder(const std::string& path);

// Copies the bundled demo board (SYSMSG.DAT, SYSMSG.IDX, FIDONET.NA) into
// `dir`.
void copy_demo_board(const TempDir& dir);

// A record built field by field for a test.
struct RecordFields {
  std::string tag;
  std::string description;
  std::string origin;
  std::string qwk_tag;
  std::string base_path;
  uint16_t area_number = 0;
  uint8_t area_attributes = 0;
  uint8_t extra_attributes = 0;
  uint8_t read_level = 0;
  uint8_t write_level = 0;
  uint16_t max_messages = 0;
  uint16_t max_age = 0;
  // Fill every byte the tool does not own with this pattern byte (xor'ed
  // with its offset), so that any change to one shows.
  bool fill_unused = true;
};
AreaRecord make_record(const RecordFields& fields);
std::string record_bytes(const AreaRecord& record);
std::string records_bytes(const std::vector<AreaRecord>& records);

// The settings that `args` (without the program's name) give, parsed and
// settled as the tool does it.  Fails the test when an argument is not
// recognized or the settings are refused: a test that wants a refusal asks
// settle_problem().
RunSettings parsed(std::vector<const char*> args, bool utf8 = false);

// The first problem settling the settings of `args` finds (none when they
// pass), with the settings as far as they were settled in `*settings`.
// Arguments not recognized fail the test.
Problem settle_problem(std::vector<const char*> args, bool utf8 = false,
                       RunSettings* settings = nullptr);

// The message the run shows for `p`, as it reaches standard error.
std::string message_of(const Problem& p);

// An area whose every field the tool writes is filled, and one with none of
// them filled; both with tag FIDONET.ECU.LONGER.
RecordFields full_area();
RecordFields empty_area();

// Every entry of a folder, to tell that a run left it exactly as it was:
// the bytes (or what kind of entry it is), the inode and the modification
// time.
struct EntryState {
  std::string bytes;
  uint64_t inode;  // the file's identity: inode, or Windows' file index
  long long mtime_ns;
  bool operator==(const EntryState& other) const {
    return bytes == other.bytes && inode == other.inode &&
           mtime_ns == other.mtime_ns;
  }
};
std::map<std::string, EntryState> snapshot(const TempDir& dir);

// The state of one entry, a final link not followed.  An entry that cannot
// be looked at throws, with the path and the reason, and so fails the test.
EntryState entry_state(const std::string& path);

// A stream whose bytes a test reads back: a buffer in memory where the
// system has one (open_memstream), a scratch file elsewhere.
class CapturedStream {
 public:
  CapturedStream();
  ~CapturedStream();
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  FILE* get() const { return stream_; }
  // What was written to it so far.
  std::string text();

 private:
  FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::string path_;
};

// Sends the console's output and its diagnostics to two buffers for the
// life of the object; text() gives what was written to the output so far,
// errors() what was written to the diagnostics.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  std::string text();
  std::string errors();

 private:
  CapturedStream out_;
  CapturedStream err_;
  FILE* previous_ = nullptr;
  FILE* previous_err_ = nullptr;
};

// Diagnostics alone sent to a buffer for the life of the object.
class CapturedErrors {
 public:
  CapturedErrors() { platform::set_err(stream_.get()); }
  ~CapturedErrors() { platform::set_err(nullptr); }
  std::string text() { return stream_.text(); }

 private:
  CapturedStream stream_;
};

// Makes the console speak UTF-8 (or not) for the life of the object.
class ConsoleCharset {
 public:
  explicit ConsoleCharset(bool utf8);
  ~ConsoleCharset();
};

// Answers the tool's key reads from `keys`, then with end of input.
class ScriptedKeys {
 public:
  explicit ScriptedKeys(std::string keys);
  ~ScriptedKeys();
  // Each key read so far, with whether it was to be echoed.
  std::vector<std::pair<int, bool>> reads;

 private:
  std::string keys_;
  size_t next_ = 0;
};

// Renames `from` to `to`, over a file there.
void rename_file(const std::string& from, const std::string& to);

// When a file was last written, in seconds since 1970-01-01 00:00 UTC,
// and that time set.
int64_t modified_seconds(const std::string& path);
void set_modified_seconds(const std::string& path, int64_t seconds);

// A time as a run shows it, in the local time of this process (which the
// binary run inherits): "2027-01-04 04:02".
std::string local_minute(int64_t seconds);

// The sentence a run, a preview or a listing gives before its prompt for a
// killed run on `config`: each of `left` (as shown) with the time of the
// file of the same name in `dir`, and the newest backup likewise ("" for
// none).
std::string earlier_run_sentence(const std::string& dir,
                                 const std::string& config,
                                 const std::vector<std::string>& left,
                                 const std::string& backup);

// The built binary run in `folder` with `args`, `input` on its standard
// input, and LC_ALL=C in its environment unless the locale is given.  Its
// standard output and its standard error are kept apart.  A run that has
// not ended after 20 seconds is killed and gets the status kHung.
struct RunResult {
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};
constexpr int kHung = -2;
RunResult run_binary(const std::string& folder,
                     const std::vector<std::string>& args,
                     const std::string& input);

// Where the binary's standard output goes instead of a file of the test's.
enum class Stdout { kCaptured, kClosed, kFull, kBrokenPipe };
RunResult run_binary(const std::string& folder,
                     const std::vector<std::string>& args,
                     const std::string& input, Stdout where);

// The same with the locale named in LC_ALL ("C", "C.UTF-8").
RunResult run_binary_in_locale(const std::string& folder,
                               const std::vector<std::string>& args,
                               const std::string& input,
                               const std::string& locale);

// Any program run the same way: `args` follow its name, which is looked
// up in PATH when it holds no slash.
RunResult run_program(const std::string& folder, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& input,
                      Stdout where = Stdout::kCaptured,
                      const std::string& locale = "C");

// How a binary built here (the tool, the board maker) is started: the words
// of the build's runner first (an emulator for a binary built for another
// machine, none for a native build), then the binary and `args`.
std::vector<std::string> built_command(const std::string& binary,
                                       const std::vector<std::string>& args);

// The same as the start of a shell command: each word quoted for sh.
std::string built_shell_command(const std::string& binary);

// The build's runner, its words joined by spaces; "" for a native build.
std::string test_runner();

// Replaces the build date line of the banner by "\nCompiled <date>\n".
std::string mask_build_date(const std::string& output);

// True when each piece of `got` of size `unit` equals the same piece of `a`
// or of `b`.
bool pieces_match(const std::string& got, const std::string& a,
                  const std::string& b, size_t unit);

// The folder of genuine files beside the project, or "" when it is absent.
std::string real_data_folder();

// The helpers below are POSIX's alone (run_program_posix.cc).

// `words` as the argument vector of execvp() or posix_spawnp(): pointers
// into `words`, then a null pointer.
std::vector<char*> argv_of(std::vector<std::string>& words);

// The built binary run in `dir` under a limit of prlimit(1) (`limit`, as
// "--fsize=700000"), with `args` after it and "y" at its prompt.
RunResult run_limited(const TempDir& dir, const std::string& limit,
                      std::vector<std::string> args);

// Whether descriptor `fd` of this process is open on a file whose path
// ends in `ending` ("/SYSMSG.DAT").
bool open_on(int fd, const std::string& ending);
