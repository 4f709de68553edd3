// The run's settings, taken from the command line once and read by every
// later phase.  Plain data: cli/ fills it in and checks it.
#pragma once

#include <cstdint>
#include <string>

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
  std::string forced_description;  // -u, trimmed, then cut to its field
  std::string origin_line;         // -o, trimmed, then cut to its field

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

  bool preview = false;  // -n: show what would change, write nothing
  bool listing = false;  // -l: list the areas, change nothing
  // The letter of the first option given that changes records or files,
  // or 0: the listing refuses them.
  char first_change = 0;

  // Display texts of the summary; empty when the option was not given.
  std::string max_messages_text;
  std::string max_age_text;
  std::string read_level_name;
  std::string write_level_name;
  std::string flags_text;
};

// The four flags as the summary shows them: "P+ V- A+ G-".
inline std::string flags_text(bool p, bool v, bool a, bool g) {
  return std::string(p ? "P+ " : "P- ") + (v ? "V+ " : "V- ") +
         (a ? "A+ " : "A- ") + (g ? "G+" : "G-");
}

// Largest maximum-messages or maximum-age value: the board reads both
// fields as signed 16-bit numbers.
constexpr long kMaxCount = 32767;
