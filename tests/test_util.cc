#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "cli/check.h"
#include "cli/parse.h"
#include "export/area_list.h"
#include "platform/console.h"
#include "report.h"

namespace {

// A name of the tests (UTF-8) as the file system's library takes it, and
// back: on Windows a narrow name would be read in the ANSI code page.
std::filesystem::path fs_path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string utf8_name(const std::filesystem::path& path) {
  std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

TempDir::TempDir() : path_(make_scratch_folder()) {}

TempDir::~TempDir() {
  namespace fs = std::filesystem;
  // Errors go into this code and are left unread: a failed permission change or removal should not
  // throw out of a destructor.
  std::error_code ec;
  // Give back the write permission that a test took away, so removal works.
  for (auto& entry : fs::recursive_directory_iterator(fs_path(path_), ec)) {
    // The type is that of the entry itself, not of a link's target. Setting permissions follows
    // links, so without this test a link could change a file outside the scratch folder. A folder
    // is visited before the iterator descends into it, so the permission arrives in time.
    fs::file_type type = entry.symlink_status(ec).type();
    if (type == fs::file_type::directory || type == fs::file_type::regular) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add,
                      ec);
    }
  }
  fs::remove_all(fs_path(path_), ec);
}

platform::Place place_of(const std::string& path) {
  platform::Place place;
  platform::WayRefusal why;
  if (!platform::locate(platform::system_env(), path, &place, &why)) {
    // A test that goes on with some other place would test something else,
    // and show it only as a wrong result further on.
    std::string reason =
        why.kind == platform::WayRefusal::Kind::kSystem
            ? system_reason(why.error)
            : "the walk may not go through " + why.where + " (" + why.who + ")";
    throw std::runtime_error("place_of(" + path + "): " + reason);
  }
  return place;
}

platform::Place place_as_given(const std::string& path) {
  platform::Place place;
  // No lookup happens here, unlike in place_of(): the folder is a default one and the whole path,
  // separators included, becomes the name.
  place.folder = std::make_shared<platform::HeldFolder>(platform::system_env(),
                                                        platform::Folder());
  place.name = path;
  return place;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(fs_path(path), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream f(fs_path(path), std::ios::binary);
  if (!f) {
    // A file that cannot be opened gives this marker, so a comparison can tell it from an empty
    // file, which gives "".
    return "<missing>";
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  // Asks about the link itself, so a link whose target is gone still counts as existing. A status
  // that cannot be read counts as absent.
  return std::filesystem::exists(
      std::filesystem::symlink_status(fs_path(path), ec));
}

void make_folder(const std::string& path) {
  std::error_code ec;
  // A folder that is already there fails too, since create_directory() then returns false without
  // an error. The assertion leaves only this helper; the calling test goes on unless it checks for
  // the failure.
  ASSERT_TRUE(std::filesystem::create_directory(fs_path(path), ec))
      << path << ": " << ec.message();
}

void make_hard_link(const std::string& target, const std::string& link) {
  std::error_code ec;
  std::filesystem::create_hard_link(fs_path(target), fs_path(link), ec);
  ASSERT_FALSE(ec) << link << ": " << ec.message();
}

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(fs_path(path))) {
    names.push_back(utf8_name(entry.path().filename()));
  }
  // The directory iterator promises no order, so sorting is what makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

AreaRecord make_record(const RecordFields& fields) {
  AreaRecord r;
  for (size_t i = 0; i < kRecordSize; ++i) {
    // The filler differs from byte to byte: 0xA5, 0xA4, 0xA7 for the first three. Code that shifts
    // or clears bytes outside the named fields then shows up in a comparison. This has to come
    // before the fields are written, or it would wipe them.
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
  // The explicit length keeps zero bytes, at which a plain C string would end.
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
  // The current streams are read before they are replaced, so a capture inside another one hands
  // the output back to the outer one.
  previous_ = platform::out();
  previous_err_ = platform::err();
  platform::set_out(out_.get());
  platform::set_err(err_.get());
}

CapturedOutput::~CapturedOutput() {
  platform::set_out(previous_ == stdout ? nullptr : previous_);
  platform::set_err(previous_err_ == stderr ? nullptr : previous_err_);
}

std::string CapturedOutput::text() { return out_.text(); }

std::string CapturedOutput::errors() { return err_.text(); }

ConsoleCharset::ConsoleCharset(bool utf8) { platform::set_utf8(utf8 ? 1 : 0); }
// Passes -1 whatever was set before, so an inner object does not bring back the choice of an outer
// one.
ConsoleCharset::~ConsoleCharset() { platform::set_utf8(-1); }

ScriptedKeys::ScriptedKeys(std::string keys) : keys_(std::move(keys)) {
  // The callback holds a pointer to this object, so the object must stay in place until the
  // destructor removes the source.
  platform::set_key_source([this](bool echo) {
    // The cast keeps bytes from 0x80 up positive: 0xE9 arrives as 233 and cannot be mistaken for
    // the -1 that each read after the last key gets. Those late reads are logged as well.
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

// The null pointer that closes the runner list ends the loop, also when the list has no words. The
// first word is thus the runner if there is one, otherwise the binary itself.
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
      // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
      // and opens them again: it's becomes 'it'\''s'.
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    command += (command.empty() ? "" : " ") + quoted + "'";
  }
  return command;
}

std::string test_runner() {
  std::string joined;
  for (const char* const* word = kRunner; *word; ++word) {
    // The words are joined without quoting, unlike in built_shell_command().
    joined += (joined.empty() ? "" : " ") + std::string(*word);
  }
  return joined;
}

namespace {

// The tool started as built_command() starts it.
RunResult run_built_binary(const std::string& folder,
                           const std::vector<std::string>& args,
                           const std::string& input, Stdout where,
                           const std::string& locale) {
  std::vector<std::string> words = built_command(KORVANE_BINARY, args);
  // Copied before the erase, which removes it from the words. With a runner, the binary then
  // becomes the first argument.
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
  // The whole rest of the line must have the stamp's form. "Compiled Oct 25 1994 @ 08:03:32"
  // becomes "Compiled <date>", while a malformed stamp stays and shows up in the comparison.
  if (end == std::string::npos ||
      !std::regex_match(output.substr(start, end - start), kStamp)) {
    return output;
  }
  return output.substr(0, start) + "<date>" + output.substr(end);
}

std::string real_data_folder() {
  std::string folder = KORVANE_SOURCE_DIR "/../shared/data/real";
  std::error_code ec;
  return std::filesystem::exists(fs_path(folder), ec) ? folder : "";
}

bool pieces_match(const std::string& got, const std::string& a,
                  const std::string& b, size_t unit) {
  // Each piece may come from either side, but must do so whole. With unit 2, a "AABB" and b
  // "CCDD", "AADD" passes and "AACD" does not. Lengths are not compared, so "AA" or an empty
  // string passes too. The unit must be above zero, or the loop would not advance.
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
  // The parser gets an argument list like that of main(), with the program's name first. It goes
  // in after the failure text is built, which therefore shows just the test's arguments.
  args.insert(args.begin(), "korvane");
  RunSettings s;
  std::vector<std::string> rest =
      parse_arguments(int(args.size()), args.data(), area_list_options(), &s);
  EXPECT_TRUE(rest.empty())
      << name << ": " << (rest.empty() ? "" : rest[0]) << " not recognized";
  // Set after parsing and before settling, so the caller's choice is the one that
  // settle_settings() sees.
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
  // A refusal marks the test as failed but does not stop it; the settings are returned all the
  // same.
  EXPECT_FALSE(p) << "refused: " << message_of(p);
  return s;
}

std::string message_of(const Problem& p) {
  // The capture lasts for this call only, so the message stays out of a capture that the test
  // itself may have running.
  CapturedOutput out;
  report::problem(p);
  EXPECT_EQ(out.text(), "") << "a problem goes to the diagnostics";
  return out.errors();
}

// Text, attributes, levels and limits all hold something, so a change that clears one can be seen.
// The base path and area number keep their defaults.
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
    // Subfolders are not entered. Comparing two such maps shows added and removed names as well as
    // changed entries.
    shot[name] = entry_state(dir.file(name));
  }
  return shot;
}

void copy_demo_board(const TempDir& dir) {
  for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA"}) {
    std::string demo = KORVANE_SOURCE_DIR "/demo/" + std::string(name);
    // Without this check read_file() would return its "<missing>" marker, and that would be
    // written as the file's content.
    if (!file_exists(demo)) {
      throw std::runtime_error("the demo board has no " + demo);
    }
    write_file(dir.file(name), read_file(demo));
  }
}

int64_t modified_seconds(const std::string& path) {
  auto written = std::filesystem::last_write_time(fs_path(path));
  // The file clock may count from another epoch than the system clock, so the time is converted
  // before its seconds are counted. Fractions are dropped.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::file_clock::to_sys(written).time_since_epoch())
      .count();
}

void rename_file(const std::string& from, const std::string& to) {
  std::filesystem::rename(fs_path(from), fs_path(to));
}

void set_modified_seconds(const std::string& path, int64_t seconds) {
  std::filesystem::last_write_time(
      fs_path(path), std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
                         std::chrono::seconds(seconds))));
}

std::string local_minute(int64_t seconds) {
  std::time_t t = std::time_t(seconds);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&t));
  return text;
}

std::string earlier_run_sentence(const std::string& dir,
                                 const std::string& config,
                                 const std::vector<std::string>& left,
                                 const std::string& backup) {
  auto time_of = [&dir](const std::string& shown) {
    // Without a separator find_last_of() gives npos, and adding 1 wraps to 0, which keeps the
    // whole name; "sub/A.BAK" gives "A.BAK". The file must still be in dir when the sentence is
    // built, as reading its time throws otherwise.
    std::string name = shown.substr(shown.find_last_of("/\\") + 1);
    return local_minute(modified_seconds(dir + "/" + name));
  };
  std::string text =
      "\nAn earlier run on " + config + " did not finish: it left ";
  for (size_t k = 0; k < left.size(); ++k) {
    text += (k ? ", " : "") + left[k] + " (" + time_of(left[k]) + ")";
  }
  text += "; its changes may be partly made.";
  if (!backup.empty()) {
    text += " The newest backup is " + backup + " (" + time_of(backup) + ").";
  }
  return text + "\n";
}
