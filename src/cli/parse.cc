#include "cli/parse.h"

#include <string_view>

#include "base/text.h"

namespace {

// The options that take no value, besides the owned fields' switches.
bool is_plain_switch(char letter) {
  return std::string_view("fbnl").find(letter) != std::string_view::npos;
}

int area_list_index(char letter) {
  for (size_t i = 0; i < kAreaListCount; ++i) {
    if (kAreaListKinds[i].letter == letter) {
      return int(i);
    }
  }
  return -1;
}

bool takes_value(char letter) {
  int field = owned_field_index(letter);
  if (field >= 0) {
    return kOwnedFields[field].kind != ValueKind::kSwitch;
  }
  return letter == 'a' || letter == 'c' || letter == 'd' ||
         area_list_index(letter) >= 0;
}

bool is_option(char letter) {
  return takes_value(letter) || is_plain_switch(letter) ||
         owned_field_index(letter) >= 0;
}

// The options that change records or files, which the listing refuses.
bool changes_something(char letter) {
  return owned_field_index(letter) >= 0 || area_list_index(letter) >= 0 ||
         letter == 'd' || letter == 'f' || letter == 'b';
}

void apply_option(char letter, const std::string& value, RunSettings* s) {
  s->letters_given += letter;
  if (changes_something(letter) && s->first_change == 0) {
    s->first_change = letter;
  }
  if (int field = owned_field_index(letter); field >= 0) {
    s->fields[field].given = true;
    s->fields[field].values.push_back(value);
    return;
  }
  if (int list = area_list_index(letter); list >= 0) {
    s->area_list_paths[list] = value;
    return;
  }
  switch (letter) {
    case 'a':
      s->search_tag = upper_cased(value);
      s->search_tag_given = true;
      break;
    case 'c':
      s->config_path = value;
      break;
    case 'd':
      // An empty name names no list, as the option did alone before.
      if (!value.empty()) {
        s->list_paths.push_back(value);
      }
      break;
    case 'f':
      s->forced_write = true;
      break;
    case 'b':
      s->backup = true;
      break;
    case 'n':
      s->preview = true;
      break;
    case 'l':
      s->listing = true;
      break;
  }
}

}  // namespace

std::vector<std::string> parse_arguments(int argc, const char* const* argv,
                                         RunSettings* settings) {
  std::vector<std::string> unrecognised;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The one long option that counts anywhere on the line.
    if (arg == "--undo") {
      settings->undo = true;
      continue;
    }
    char letter = arg.size() > 1 && arg[0] == '-' ? lower_ascii(arg[1]) : 0;
    if (letter == 0 || !is_option(letter) ||
        (!takes_value(letter) && arg.size() > 2)) {
      unrecognised.push_back(arg);
      continue;
    }
    std::string value = arg.substr(2);
    // Given with an empty value, an option that takes one takes the next
    // argument as its value when that is no option itself, as Unix tools
    // do: "-d FIDONET.NA" is "-dFIDONET.NA".
    bool missing = value.empty();
    if (missing && takes_value(letter) && i + 1 < argc &&
        argv[i + 1][0] != '-') {
      value = argv[++i];
      missing = false;
    }
    if (takes_value(letter)) {
      settings->given.push_back({letter, value, missing});
    }
    apply_option(letter, value, settings);
  }
  return unrecognised;
}
