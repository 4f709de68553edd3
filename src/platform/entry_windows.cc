// The entry point on Windows: the arguments come from the UTF-16 command
// line (wmain, linked with -municode) and are handed on as UTF-8.
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/windows_text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    words.push_back(platform::to_utf8(argv[i]));
  }
  std::vector<char*> pointers;
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return korvane_main(argc, pointers.data());
}
