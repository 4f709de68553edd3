// The command line and its checks, from an argument vector: the input split
// at NUL bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check.h"
#include "cli/parse.h"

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
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) {
    argv.push_back(a.c_str());
  }
  RunSettings s;
  parse_arguments(int(argv.size()), argv.data(), &s);
  if (check_settings(s).empty()) {
    if (s.config_path.empty() || s.search_tag.size() > 31 ||
        s.forced_description.size() > 69 || s.origin_line.size() > 55 ||
        s.max_messages < 0 || s.max_messages > 32767 || s.max_age < 0 ||
        s.max_age > 32767 || (s.flag_p && s.flag_v)) {
      __builtin_trap();  // a setting the checks should have refused
    }
  }
  return 0;
}
