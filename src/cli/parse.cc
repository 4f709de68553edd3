#include "cli/parse.h"

#include <string_view>

#include "base/text.h"

namespace {

// The options that take no value, besides the owned fields' switches.
bool is_plain_switch(char letter) {
  return std::string_view("fbnl").find(letter) != std::string_view::npos;
}

// Whether an area list's option is a letter after a dash ("-s").
bool is_letter_option(const AreaListOption& list) {
  return list.option[0] == '-' && list.option[1] != '-' &&
         list.option[1] != 0 && list.option[2] == 0;
}

// The area list whose option is the letter `letter`, or -1.
int area_list_index(const RunSettings& s, char letter) {
  for (size_t i = 0; i < s.area_list_options.size(); ++i) {
    const AreaListOption& list = s.area_list_options[i];
    if (is_letter_option(list) && lower_ascii(list.option[1]) == letter) {
      return int(i);
    }
  }
  return -1;
}

bool takes_value(const RunSettings& s, char letter) {
  int field = owned_field_index(letter);
  if (field >= 0) {
    return kOwnedFields[field].kind != ValueKind::kSwitch;
  }
  return letter == 'a' || letter == 'c' || letter == 'd' ||
         area_list_index(s, letter) >= 0;
}

bool is_option(const RunSettings& s, char letter) {
  return takes_value(s, letter) || is_plain_switch(letter) ||
         owned_field_index(letter) >= 0;
}

// The options that change records or files, which the listing refuses.
bool changes_something(const RunSettings& s, char letter) {
  return owned_field_index(letter) >= 0 || area_list_index(s, letter) >= 0 ||
         letter == 'd' || letter == 'f' || letter == 'b';
}

// A file an area list's option gave, by the option as messages name it.
void give_area_list(size_t list, const std::string& value, RunSettings* s) {
  if (s->first_change_option.empty()) {
    s->first_change_option = s->area_list_options[list].option;
  }
  s->area_list_paths[list] = value;
}

void apply_option(char letter, const std::string& value, RunSettings* s) {
  s->letters_given += letter;
  if (changes_something(*s, letter)) {
    if (s->first_change == 0) {
      s->first_change = letter;
    }
    if (s->first_change_option.empty()) {
      s->first_change_option = std::string("-") + letter;
    }
  }
  if (int field = owned_field_index(letter); field >= 0) {
    s->fields[field].given = true;
    s->fields[field].values.push_back(value);
    return;
  }
  if (int list = area_list_index(*s, letter); list >= 0) {
    give_area_list(size_t(list), value, s);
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

// A long option of the area lists' (one's file, or a further option),
// "--name=VALUE" or "--name VALUE": false when `arg` is none.
bool take_long_option(int argc, const char* const* argv, int* i,
                      RunSettings* s) {
  std::string_view arg = argv[*i];
  for (size_t k = 0; k < s->area_list_options.size(); ++k) {
    const AreaListOption& list = s->area_list_options[k];
    std::vector<const char*> names = list.further;
    if (!is_letter_option(list)) {
      names.insert(names.begin(), list.option);
    }
    for (const char* name : names) {
      std::string_view n(name);
      if (arg.substr(0, n.size()) != n ||
          (arg.size() > n.size() && arg[n.size()] != '=')) {
        continue;
      }
      bool joined = arg.size() > n.size();
      std::string value(joined ? arg.substr(n.size() + 1) : "");
      bool missing = value.empty();
      if (!joined && *i + 1 < argc && argv[*i + 1][0] != '-') {
        value = argv[++*i];
        missing = false;
      }
      if (name == list.option) {
        s->given.push_back({0, value, missing, name});
        give_area_list(k, value, s);
      } else {
        s->further_given.push_back({name, value, missing});
      }
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> parse_arguments(
    int argc, const char* const* argv,
    const std::vector<AreaListOption>& area_lists, RunSettings* settings) {
  settings->area_list_options = area_lists;
  settings->area_list_paths.assign(area_lists.size(), "");
  std::vector<std::string> unrecognised;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The one long option that counts anywhere on the line.
    if (arg == "--undo") {
      settings->undo = true;
      continue;
    }
    // --undo=NAME: the backup it puts back, a value that follows the
    // given-twice rule.
    if (arg.rfind("--undo=", 0) == 0) {
      settings->undo = true;
      std::string name = arg.substr(7);
      settings->given.push_back({0, name, name.empty(), "--undo"});
      if (settings->undo_from.empty()) {
        settings->undo_from = name;
        settings->undo_option = arg;
      }
      continue;
    }
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-' &&
        take_long_option(argc, argv, &i, settings)) {
      continue;
    }
    char letter = arg.size() > 1 && arg[0] == '-' ? lower_ascii(arg[1]) : 0;
    if (letter == 0 || !is_option(*settings, letter) ||
        (!takes_value(*settings, letter) && arg.size() > 2)) {
      unrecognised.push_back(arg);
      continue;
    }
    std::string value = arg.substr(2);
    // Given with an empty value, an option that takes one takes the next
    // argument as its value when that is no option itself, as Unix tools
    // do: "-d FIDONET.NA" is "-dFIDONET.NA".
    bool missing = value.empty();
    bool takes = takes_value(*settings, letter);
    if (missing && takes && i + 1 < argc && argv[i + 1][0] != '-') {
      value = argv[++i];
      missing = false;
    }
    if (takes) {
      settings->given.push_back(
          {letter, value, missing, std::string("-") + letter});
    }
    apply_option(letter, value, settings);
  }
  return unrecognised;
}
