// The command line and its checks, from an argument vector: the input split
// at NUL bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check.h"
#include "cli/parse.h"
#include "export/area_list.h"

// Splits the input at NUL bytes into arguments after a fixed program name, then parses and settles
// them. Settings that settle without a problem must keep the limits tested at the end, or the run
// traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"korvane"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += char(data[i]);
    }
  }
  // What follows the last NUL counts even when empty, so empty input still gives one empty
  // argument.
  args.push_back(current);
  // Filled only once args is complete, since a later push_back could move the strings and leave
  // these pointers dangling.
  std::vector<const char*> argv;
  for (const std::string& a : args) {
    argv.push_back(a.c_str());
  }
  RunSettings s;
  // This byte is also the first argument's first character: a leading '-' (0x2D) sets utf8.
  s.utf8 = size > 0 && (data[0] & 1);
  parse_arguments(int(argv.size()), argv.data(), area_list_options(), &s);
  if (!settle_settings(&s)) {
    long x = s.field('x').number, e = s.field('e').number;
    long flags = s.field('g').number;
    bool p_and_v =
        ((flags >> flag_index('P')) & 1) && ((flags >> flag_index('V')) & 1);
    if (s.config_path.empty() || s.search_tag_text.size() > 31 ||
        s.field('u').text.size() > 69 || s.field('o').text.size() > 55 ||
        x < 0 || x > 32767 || e < 0 || e > 32767 || p_and_v ||
        (s.search_tag_given && s.search_tag.empty())) {
      __builtin_trap();  // a setting the checks should have refused
    }
  }
  return 0;
}
