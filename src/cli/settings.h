// The run's settings, taken from the command line and checked once.
#pragma once

#include <cstdint>
#include <string>

// Capacities of the texts that land in fixed record fields, and of the tag
// an area record can hold that a search can match.
constexpr size_t kSearchTagCapacity = 31;
constexpr size_t kDescriptionCapacity = 69;
constexpr size_t kOriginCapacity = 55;
// Largest maximum-messages or maximum-age value: the board reads both fields
// as signed 16-bit numbers.
constexpr int kMaxCount = 32767;

// One access level: its letter, the name the summary shows and its byte.
struct AccessLevel {
  char letter;
  const char* name;
  uint8_t value;
};

// The level whose letter is `letter` (either case), or nullptr.
const AccessLevel* find_access_level(char letter);

struct RunSettings {
  // Paths are kept upper-cased, as they are shown, and as typed, for finding
  // the files on a case-sensitive file system.
  std::string config_path;  // -c
  std::string config_name;
  std::string list_path;  // -d
  std::string list_name;
  std::string squish_path;  // -s
  std::string squish_name;

  std::string search_tag;          // -a, upper-cased, not trimmed
  bool search_tag_given = false;   // the last -a, even with an empty value
  std::string forced_description;  // -u, trimmed, then cut to 69
  std::string origin_line;         // -o, trimmed, then cut to 55

  // -x and -e as converted, 0 = not set; checked to lie in 0..kMaxCount.
  long max_messages = 0;
  long max_age = 0;
  uint8_t read_level = 0;   // -r, 0 = not set
  uint8_t write_level = 0;  // -w, 0 = not set

  bool flag_p = false;  // -g
  bool flag_v = false;
  bool flag_a = false;
  bool flag_g = false;
  bool flags_given = false;
  bool fill_qwk = false;      // -q
  bool forced_write = false;  // -f

  // Display texts of the summary; empty when the option was not given.
  std::string max_messages_text;
  std::string max_age_text;
  std::string read_level_name;
  std::string write_level_name;
  std::string flags_text;
};

// Fills `settings` from the arguments after the program name, reporting each
// unrecognised option.
void parse_arguments(int argc, const char* const* argv, RunSettings* settings);

// Runs the checks in order; the first that fails prints its message and
// makes this return false.
bool check_settings(const RunSettings& settings);

// The number conversion of -x and -e: optional white space, one sign, digits
// up to the first other character; no digits give 0.  Values far outside the
// 16-bit range are held at +-1000000, which the checks refuse all the same.
long convert_number(const std::string& text);
