#include "test_util.h"

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cli/check.h"
#include "cli/parse.h"
#include "platform/console.h"
#include "report.h"

extern char** environ;

namespace {

// Where scratch folders go.  A run as root works only in folders that root
// owns and nobody else can write, which /tmp (and a TMPDIR there) is not: as
// root the tests work under /run.
std::filesystem::path scratch_base() {
  if (geteuid() != 0) {
    return std::filesystem::temp_directory_path();
  }
  std::filesystem::path base = "/run/korvane-tests";
  mkdir(base.c_str(), 0755);
  return base;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (scratch_base() / "korvane-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission that a test took away, so removal works.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    if (entry.is_directory(ec)) {
      chmod(entry.path().c_str(), 0700);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

platform::Place place_of(const std::string& path) {
  platform::Place place;
  platform::WayRefusal why;
  if (!platform::find_place(platform::system_env(), path, &place, &why)) {
    place = platform::Place();
    place.folder = std::make_shared<platform::HeldFolder>(
        platform::system_env(), platform::Folder());
    place.name = path;
  }
  return place;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    return "<missing>";
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

AreaRecord make_record(const RecordFields& fields) {
  AreaRecord r;
  for (size_t i = 0; i < kRecordSize; ++i) {
    r.bytes[i] = fields.fill_unused ? uint8_t(0xA5 ^ i) : 0;
  }
  encode_text(r.bytes, kDescription, fields.description, kDescription.width);
  encode_text(r.bytes, kBasePath, fields.base_path, kBasePath.width);
  encode_text(r.bytes, kOrigin, fields.origin, kOrigin.width);
  encode_text(r.bytes, kTag, fields.tag, kTag.width);
  encode_text(r.bytes, kQwkTag, fields.qwk_tag, kQwkTag.width);
  put_u16(&r, kAreaNumber, fields.area_number);
  put_u8(&r, kAreaAttributes, fields.area_attributes);
  put_u8(&r, kExtraAttributes, fields.extra_attributes);
  put_u8(&r, kReadLevel, fields.read_level);
  put_u8(&r, kWriteLevel, fields.write_level);
  put_u16(&r, kMaxMessages, fields.max_messages);
  put_u16(&r, kMaxAge, fields.max_age);
  return r;
}

std::string record_bytes(const AreaRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes), kRecordSize);
}

std::string records_bytes(const std::vector<AreaRecord>& records) {
  std::string bytes;
  for (const AreaRecord& r : records) {
    bytes += record_bytes(r);
  }
  return bytes;
}

CapturedOutput::CapturedOutput() {
  stream_ = open_memstream(&buffer_, &size_);
  err_stream_ = open_memstream(&err_buffer_, &err_size_);
  previous_ = platform::out();
  previous_err_ = platform::err();
  platform::set_out(stream_);
  platform::set_err(err_stream_);
}

CapturedOutput::~CapturedOutput() {
  platform::set_out(previous_ == stdout ? nullptr : previous_);
  platform::set_err(previous_err_ == stderr ? nullptr : previous_err_);
  std::fclose(stream_);
  std::fclose(err_stream_);
  std::free(buffer_);
  std::free(err_buffer_);
}

std::string CapturedOutput::text() {
  std::fflush(stream_);
  return std::string(buffer_, size_);
}

std::string CapturedOutput::errors() {
  std::fflush(err_stream_);
  return std::string(err_buffer_, err_size_);
}

ConsoleCharset::ConsoleCharset(bool utf8) { platform::set_utf8(utf8 ? 1 : 0); }
ConsoleCharset::~ConsoleCharset() { platform::set_utf8(-1); }

ScriptedKeys::ScriptedKeys(std::string keys) : keys_(std::move(keys)) {
  platform::set_key_source([this](bool echo) {
    int key = next_ < keys_.size() ? (unsigned char)keys_[next_++] : -1;
    reads.emplace_back(key, echo);
    return key;
  });
}

ScriptedKeys::~ScriptedKeys() { platform::set_key_source(nullptr); }

namespace {

// The build gives its runner as a list of string literals, each followed by
// a comma; an empty list for a native build.
const char* const kRunner[] = {KORVANE_TEST_RUNNER nullptr};

}  // namespace

std::vector<std::string> built_command(const std::string& binary,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (const char* const* word = kRunner; *word; ++word) {
    words.emplace_back(*word);
  }
  words.push_back(binary);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

std::string built_shell_command(const std::string& binary) {
  std::string command;
  for (const std::string& word : built_command(binary, {})) {
    std::string quoted = "'";
    for (char c : word) {
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    command += (command.empty() ? "" : " ") + quoted + "'";
  }
  return command;
}

std::string test_runner() {
  std::string joined;
  for (const char* const* word = kRunner; *word; ++word) {
    joined += (joined.empty() ? "" : " ") + std::string(*word);
  }
  return joined;
}

std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

namespace {

// The tool started as built_command() starts it.
RunResult run_built_binary(const std::string& folder,
                           const std::vector<std::string>& args,
                           const std::string& input, Stdout where,
                           const std::string& locale) {
  std::vector<std::string> words = built_command(KORVANE_BINARY, args);
  std::string program = words.front();
  words.erase(words.begin());
  return run_program(folder, program, words, input, where, locale);
}

}  // namespace

RunResult run_binary(const std::string& folder,
                     const std::vector<std::string>& args,
                     const std::string& input) {
  return run_built_binary(folder, args, input, Stdout::kCaptured, "C");
}

RunResult run_binary(const std::string& folder,
                     const std::vector<std::string>& args,
                     const std::string& input, Stdout where) {
  return run_built_binary(folder, args, input, where, "C");
}

RunResult run_binary_in_locale(const std::string& folder,
                               const std::vector<std::string>& args,
                               const std::string& input,
                               const std::string& locale) {
  return run_built_binary(folder, args, input, Stdout::kCaptured, locale);
}

RunResult run_program(const std::string& folder, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& input, Stdout where,
                      const std::string& locale) {
  TempDir io;
  std::string in_path = io.file("stdin");
  std::string out_path = io.file("stdout");
  std::string err_path = io.file("stderr");
  write_file(in_path, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  switch (where) {
    case Stdout::kCaptured:
      posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case Stdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Stdout::kFull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Stdout::kBrokenPipe:
      break;  // below
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int pipe_fds[2] = {-1, -1};
  if (where == Stdout::kBrokenPipe) {
    // Neither end is inherited but the one made standard output; once
    // this process closes its ends, nobody reads, and every write meets a
    // broken pipe.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    close(pipe_fds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  }
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = argv_of(words);

  // The test's own environment, with the locale the output depends on
  // set explicitly.
  std::vector<std::string> env_copies;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("LANG=", 0) != 0 &&
        entry.rfind("LC_CTYPE=", 0) != 0) {
      env_copies.emplace_back(entry);
    }
  }
  env_copies.push_back("LC_ALL=" + locale);
  std::vector<char*> envp;
  for (std::string& e : env_copies) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  RunResult result;
  pid_t pid;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                   envp.data()) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) {
    close(pipe_fds[1]);
  }
  int status = 0;
  bool hung = true;
  for (int waited_ms = 0; waited_ms < 20000; waited_ms += 5) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      hung = false;
      break;
    }
    usleep(5000);
  }
  if (hung) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    result.status = kHung;
  } else {
    result.status =
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.output = where == Stdout::kCaptured ? read_file(out_path) : "";
  result.errors = read_file(err_path);
  return result;
}

RunResult run_limited(const TempDir& dir, const std::string& limit,
                      std::vector<std::string> args) {
  std::vector<std::string> words = built_command(KORVANE_BINARY, args);
  words.insert(words.begin(), limit);
  return run_program(dir.path(), "/usr/bin/prlimit", words, "y");
}

std::string mask_build_date(const std::string& output) {
  // The form of __DATE__ and __TIME__: "Oct 25 1994 @ 08:03:32".
  static const std::regex kStamp(
      "[A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} @ [0-9]{2}:[0-9]{2}:[0-9]{2}");
  const std::string kLead = "\nCompiled ";
  size_t start = output.find(kLead);
  if (start == std::string::npos) {
    return output;
  }
  start += kLead.size();
  size_t end = output.find('\n', start);
  if (end == std::string::npos ||
      !std::regex_match(output.substr(start, end - start), kStamp)) {
    return output;
  }
  return output.substr(0, start) + "<date>" + output.substr(end);
}

std::string real_data_folder() {
  std::string folder = KORVANE_SOURCE_DIR "/../shared/data/real";
  struct stat st;
  return stat(folder.c_str(), &st) == 0 ? folder : "";
}

bool pieces_match(const std::string& got, const std::string& a,
                  const std::string& b, size_t unit) {
  for (size_t at = 0; at < got.size(); at += unit) {
    std::string piece = got.substr(at, unit);
    if (piece != a.substr(at, unit) && piece != b.substr(at, unit)) {
      return false;
    }
  }
  return true;
}

Problem settle_problem(std::vector<const char*> args, bool utf8,
                       RunSettings* settings) {
  std::string name;  // the arguments, for the failure message
  for (const char* a : args) {
    name += std::string(a) + " ";
  }
  args.insert(args.begin(), "korvane");
  RunSettings s;
  std::vector<std::string> rest =
      parse_arguments(int(args.size()), args.data(), &s);
  EXPECT_TRUE(rest.empty()) << name << ": " << (rest.empty() ? "" : rest[0])
                            << " not recognized";
  s.utf8 = utf8;
  Problem p = settle_settings(&s);
  if (settings) {
    *settings = s;
  }
  return p;
}

RunSettings parsed(std::vector<const char*> args, bool utf8) {
  RunSettings s;
  Problem p = settle_problem(args, utf8, &s);
  EXPECT_FALSE(p) << "refused: " << message_of(p);
  return s;
}

std::string message_of(const Problem& p) {
  CapturedOutput out;
  report::problem(p);
  EXPECT_EQ(out.text(), "") << "a problem goes to the diagnostics";
  return out.errors();
}

RecordFields full_area() {
  RecordFields fields;
  fields.tag = "FIDONET.ECU.LONGER";
  fields.description = "Old description";
  fields.origin = "Old origin";
  fields.qwk_tag = "OLDQWK";
  fields.area_attributes = 0xFF;
  fields.extra_attributes = 0xFF;
  fields.read_level = 0x30;
  fields.write_level = 0x30;
  fields.max_messages = 100;
  fields.max_age = 30;
  return fields;
}

RecordFields empty_area() {
  RecordFields fields;
  fields.tag = "FIDONET.ECU.LONGER";
  fields.area_attributes = 0xA3;  // echomail, netmail, bits 5 and 7
  fields.extra_attributes = 0xFE;
  return fields;
}

std::map<std::string, EntryState> snapshot(const TempDir& dir) {
  std::map<std::string, EntryState> shot;
  for (const std::string& name : list_folder(dir.path())) {
    struct stat st;
    lstat(dir.file(name).c_str(), &st);
    std::string bytes = S_ISDIR(st.st_mode)    ? "<folder>"
                        : S_ISLNK(st.st_mode)  ? "<link>"
                        : S_ISFIFO(st.st_mode) ? "<fifo>"
                                               : read_file(dir.file(name));
    shot[name] = {bytes, (unsigned long)st.st_ino,
                  st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return shot;
}

void copy_demo_board(const TempDir& dir) {
  for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA"}) {
    write_file(dir.file(name),
               read_file(KORVANE_SOURCE_DIR "/demo/" + std::string(name)));
  }
}

bool open_on(int fd, const std::string& ending) {
  char name[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
  std::string path(name, size_t(n > 0 ? n : 0));
  return path.size() >= ending.size() &&
         path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}
