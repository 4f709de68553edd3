#include "cli/parse.h"

#include <string_view>

#include "base/access_level.h"
#include "base/text.h"
#include "record/layout.h"

namespace {

void set_level(const std::string& value, uint8_t* level, std::string* name) {
  if (value.empty()) {
    return;
  }
  if (const AccessLevel* found = find_access_level(value[0])) {
    *level = found->value;
    *name = found->name;
  }
}

void set_number(const std::string& value, long* number, std::string* text) {
  *number = convert_number(value);
  *text = std::to_string(*number);
}

void set_flags(const std::string& value, RunSettings* s) {
  for (char c : value) {
    switch (lower_ascii(c)) {
      case 'p':
        s->flag_p = true;
        break;
      case 'v':
        s->flag_v = true;
        break;
      case 'a':
        s->flag_a = true;
        break;
      case 'g':
        s->flag_g = true;
        break;
    }
  }
  if (s->flag_p && s->flag_v) {
    s->flag_v = false;  // P wins over V
  }
  s->flags_given = true;
  s->flags_text = flags_text(s->flag_p, s->flag_v, s->flag_a, s->flag_g);
}

std::string trimmed_and_cut(std::string value, size_t capacity) {
  trim_leading(trim_trailing(value));
  if (value.size() > capacity) {
    value.resize(capacity);
  }
  return value;
}

// The options that take a value.  Given with an empty one, such an option
// takes the next argument as its value when that is no option itself, as
// Unix tools do: "-d FIDONET.NA" is "-dFIDONET.NA".
bool takes_value(char letter) {
  return std::string_view("acdegorsuwx").find(letter) != std::string_view::npos;
}

// The options that change records or files, which the listing refuses.
bool changes_something(char letter) {
  return std::string_view("deforqsuwxg").find(letter) != std::string_view::npos;
}

void apply_option(char letter, const std::string& value, RunSettings* s) {
  if (changes_something(letter) && s->first_change == 0) {
    s->first_change = letter;
  }
  switch (letter) {
    case 'a':
      s->search_tag = upper_cased(value);
      s->search_tag_given = true;
      break;
    case 'c':
      s->config_name = value;
      s->config_path = upper_cased(value);
      break;
    case 'd':
      s->list_name = value;
      s->list_path = upper_cased(value);
      break;
    case 'e':
      set_number(value, &s->max_age, &s->max_age_text);
      break;
    case 'f':
      s->forced_write = true;
      break;
    case 'g':
      set_flags(value, s);
      break;
    case 'o':
      s->origin_line = trimmed_and_cut(value, kOrigin.capacity());
      break;
    case 'q':
      s->fill_qwk = true;
      break;
    case 'r':
      set_level(value, &s->read_level, &s->read_level_name);
      break;
    case 's':
      s->squish_name = value;
      s->squish_path = upper_cased(value);
      break;
    case 'u':
      s->forced_description = trimmed_and_cut(value, kDescription.capacity());
      break;
    case 'w':
      set_level(value, &s->write_level, &s->write_level_name);
      break;
    case 'x':
      set_number(value, &s->max_messages, &s->max_messages_text);
      break;
    case 'n':
      s->preview = true;
      break;
    case 'l':
      s->listing = true;
      break;
  }
}

bool is_option(char letter) {
  return takes_value(letter) ||
         std::string_view("fqnl").find(letter) != std::string_view::npos;
}

}  // namespace

long convert_number(const std::string& text) {
  const long kHeld = 1000000;
  size_t i = 0;
  while (i < text.size() && is_white(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kHeld) {
      value = kHeld;
    }
  }
  return negative ? -value : value;
}

std::vector<std::string> parse_arguments(int argc, const char* const* argv,
                                         RunSettings* settings) {
  std::vector<std::string> unrecognised;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    char letter = arg.size() > 1 && arg[0] == '-' ? lower_ascii(arg[1]) : 0;
    if (letter == 0 || !is_option(letter)) {
      unrecognised.push_back(arg);
      continue;
    }
    std::string value = arg.substr(2);
    if (value.empty() && takes_value(letter) && i + 1 < argc &&
        argv[i + 1][0] != '-') {
      value = argv[++i];
    }
    apply_option(letter, value, settings);
  }
  return unrecognised;
}
