#include "cli/check.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/access_level.h"
#include "base/code_page.h"
#include "base/folders.h"
#include "base/text.h"

namespace {

// The last value of a text, trimmed at both ends: a repeated option
// overwrites the earlier one, even with an empty value.
std::string last_trimmed(const FieldValue& v) {
  std::string text = v.values.empty() ? "" : v.values.back();
  return trim_leading(trim_trailing(text));
}

// Whether a text is UTF-8 with a character above ASCII in it.
bool high_utf8(const std::string& text) {
  for (char c : text) {
    if ((unsigned char)c >= 0x80) {
      return is_utf8(text);
    }
  }
  return false;
}

// A text cut loses the blanks the cut leaves at its end, as the board's
// field would keep them.
void drop_cut_blanks(std::string* text) {
  while (!text->empty() && (text->back() == ' ' || text->back() == '\t')) {
    text->pop_back();
  }
}

// Takes a typed text into the board's code page, cut to `capacity`
// characters, and keeps it as typed, cut alike, for the summary.  Outside a
// UTF-8 locale (cron, a service, `env -i`) a text that is UTF-8 all the same
// is taken as such, for a UTF-8 "é" written as it is would show on the board
// as two other characters; any other text is taken byte for byte.
Problem settle_text(const std::string& typed, bool utf8, const char* name,
                    size_t capacity, std::string* text, std::string* shown) {
  if (!utf8 && !high_utf8(typed)) {
    *text = typed.substr(0, capacity);
    if (typed.size() > capacity) {
      drop_cut_blanks(text);
    }
    *shown = *text;
    return {};
  }
  std::string lacking;
  switch (utf8_to_cp437(typed, text, &lacking)) {
    case Cp437Result::kNotUtf8:
      return Problem::not_utf8(name);
    case Cp437Result::kLacking:
      return Problem::lacks_character(name, lacking);
    case Cp437Result::kConverted:
      break;
  }
  if (text->size() > capacity) {
    text->resize(capacity);
    drop_cut_blanks(text);
  }
  // The summary shows as many characters as the field takes.
  *shown = std::string(utf8_prefix(typed, text->size()));
  return {};
}

// The texts of the rows, in the rows' order, then the search tag.
Problem settle_texts(RunSettings* s) {
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    const OwnedField& f = kOwnedFields[i];
    if (f.kind != ValueKind::kText) {
      continue;
    }
    FieldValue& v = s->fields[i];
    if (Problem p = settle_text(last_trimmed(v), s->utf8, f.name,
                                f.field.capacity(), &v.text, &v.typed)) {
      return p;
    }
  }
  // A tag is compared whole, so it is not cut; the checks below refuse a
  // long one.
  std::string shown;
  return settle_text(s->search_tag, s->utf8, "Search tag (-a)",
                     s->search_tag.size(), &s->search_tag_text, &shown);
}

// A number's value: digits only, and at most kMaxCount; else -1.
long number_of(const std::string& text) {
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return -1;
    }
    n = n * 10 + (c - '0');
    if (n > kMaxCount) {
      return -1;
    }
  }
  return text.empty() ? -1 : n;
}

// One value of a field, checked; settles the field as far as it goes.
Problem settle_one(const OwnedField& f, const std::string& value,
                   FieldValue* v) {
  switch (f.kind) {
    case ValueKind::kLevel:
      if (!value.empty()) {  // empty: not used, the level stays as it was
        const AccessLevel* level = find_access_level(value[0]);
        if (!level) {
          return Problem::level_letter(f.name);
        }
        v->number = level->value;
      }
      return {};
    case ValueKind::kFlags:
      for (char c : value) {
        int i = flag_index(c);
        if (i < 0 && c != ' ' && c != '\t') {
          return Problem::flag_letters(f.name);
        }
        v->number |= i < 0 ? 0 : 1L << i;
      }
      v->number = settled_flags(v->number);
      return {};
    case ValueKind::kNumber:
      v->number = value.empty() ? 0 : number_of(value);
      if (v->number < 0) {
        return Problem::out_of_range(f.name, kMaxCount);
      }
      return {};
    case ValueKind::kText:
    case ValueKind::kSwitch:
      return {};
  }
  return {};
}

// Checks every value given for a field, not only the last, and settles it.
Problem settle_value(const OwnedField& f, FieldValue* v) {
  for (const std::string& value : v->values) {
    if (Problem p = settle_one(f, value, v)) {
      return p;
    }
  }
  return {};
}

// The rows in the order their values are checked: kind by kind, in the
// order ValueKind declares the kinds, and in the rows' order within a kind.
std::vector<size_t> rows_in_check_order() {
  std::vector<size_t> rows;
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    rows.push_back(i);
  }
  std::stable_sort(rows.begin(), rows.end(), [](size_t a, size_t b) {
    return kOwnedFields[a].kind < kOwnedFields[b].kind;
  });
  return rows;
}

// The options that take a value but set no field, by the name their
// messages give them.
struct ValueOption {
  std::string option;  // "-c", "--name"
  std::string name;
  bool file;  // its value names a file
};

std::vector<ValueOption> value_options(const RunSettings& s) {
  std::vector<ValueOption> options = {
      {"-c", "Configuration file (-c)", true},
      {"-d", "Descriptions list (-d)", true},
      {"-a", "Search tag (-a)", false},
      {"--undo", "Undo (--undo)", true},
  };
  for (const AreaListOption& list : s.area_list_options) {
    options.push_back(
        {list.option, std::string(list.noun) + " (" + list.option + ")", true});
  }
  return options;
}

// What a value means to its option, so that two ways of saying one thing
// agree: "-rN" and "-rNormal", "-x010" and "-x10", " Monkey " and "Monkey".
std::string meaning(char letter, const std::string& value) {
  if (letter == 'a') {
    return upper_cased(value);
  }
  int row = owned_field_index(letter);
  if (row < 0) {
    return value;  // a file's name, as typed
  }
  switch (kOwnedFields[row].kind) {
    case ValueKind::kText: {
      std::string text = value;
      return trim_leading(trim_trailing(text));
    }
    case ValueKind::kLevel: {
      const AccessLevel* level =
          value.empty() ? nullptr : find_access_level(value[0]);
      return level ? std::string(1, level->letter) : "typed " + value;
    }
    case ValueKind::kNumber: {
      long n = number_of(value);
      return n >= 0 ? std::to_string(n) : "typed " + value;
    }
    case ValueKind::kFlags:
    case ValueKind::kSwitch:
      break;
  }
  return value;
}

// A value as a message shows it: an empty one as "".
std::string quoted_if_empty(const std::string& value) {
  return value.empty() ? "\"\"" : value;
}

// A file option given no file, and an option given twice with different
// values: a silent last-one-wins would leave the operator guessing which.
// Several lists (-d) are meant, and flags (-g) add up.
Problem check_given(const RunSettings& s) {
  std::vector<ValueOption> options = value_options(s);
  for (const GivenValue& g : s.given) {
    for (const ValueOption& o : options) {
      if (o.option == g.option && o.file && g.missing) {
        return Problem::needs_file_name(o.name);
      }
    }
  }
  for (size_t i = 0; i < s.given.size(); ++i) {
    const GivenValue& first = s.given[i];
    std::string name;
    for (const ValueOption& o : options) {
      name = o.option == first.option ? o.name : name;
    }
    int row = owned_field_index(first.letter);
    if (row >= 0) {
      if (kOwnedFields[row].kind == ValueKind::kFlags) {
        continue;
      }
      name = kOwnedFields[row].name;
    }
    if (first.letter == 'd') {
      continue;
    }
    for (size_t j = i + 1; j < s.given.size(); ++j) {
      const GivenValue& second = s.given[j];
      // A backup an undo names is one in any case: B02 and b02.
      bool undo = first.option == "--undo";
      if (second.option == first.option &&
          (undo ? upper_cased(first.value) != upper_cased(second.value)
                : meaning(first.letter, first.value) !=
                      meaning(second.letter, second.value))) {
        return Problem::given_twice(name, quoted_if_empty(first.value),
                                    quoted_if_empty(second.value));
      }
    }
  }
  return {};
}

// The options an undo takes: -c, -n and the area lists' own (their files
// and their further options).
bool undo_takes(const RunSettings& s) {
  std::string letters = "cn";
  for (const AreaListOption& list : s.area_list_options) {
    if (list.option[1] != '-') {
      letters += lower_ascii(list.option[1]);
    }
  }
  return s.letters_given.find_first_not_of(letters) == std::string::npos;
}

// "-c, -s and -n": the options an undo takes, as its message lists them.
std::string undo_options(const RunSettings& s) {
  std::vector<std::string> options = {"-c"};
  for (const AreaListOption& list : s.area_list_options) {
    options.push_back(list.option);
  }
  options.push_back("-n");
  return listed(options);
}

}  // namespace

Problem changed_name_problem(const std::string& typed) {
  auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  // "\\?\" and "\\.\" hand the rest of the name to the system as it is.
  bool literal = typed.size() >= 4 && is_separator(typed[0]) &&
                 is_separator(typed[1]) &&
                 (typed[2] == '?' || typed[2] == '.') && is_separator(typed[3]);
  size_t start = literal ? 4 : 0;
  if (typed.size() >= start + 2 && typed[start + 1] == ':' &&
      ((typed[start] >= 'A' && typed[start] <= 'Z') ||
       (typed[start] >= 'a' && typed[start] <= 'z'))) {
    start += 2;
  }
  if (size_t colon = typed.find(':', start); colon != std::string::npos) {
    return Problem::stream_name(typed, typed.substr(0, colon));
  }
  if (literal) {
    return {};
  }
  // Each part of the path without the dots and blanks that end it, but
  // "." and "..", which name folders.
  std::string meant = typed.substr(0, start);
  size_t dots = 0, blanks = 0;
  size_t at = start;
  while (at <= typed.size()) {
    size_t end = at;
    while (end < typed.size() && !is_separator(typed[end])) {
      ++end;
    }
    std::string part = typed.substr(at, end - at);
    if (part != "." && part != "..") {
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
        ++(part.back() == '.' ? dots : blanks);
        part.pop_back();
      }
    }
    meant += part;
    if (end < typed.size()) {
      meant += typed[end];
    }
    at = end + 1;
  }
  if (dots + blanks == 0) {
    return {};
  }
  std::string dropped = blanks == 0 ? (dots == 1 ? "dot" : "dots")
                        : dots == 0 ? (blanks == 1 ? "blank" : "blanks")
                                    : "dots and blanks";
  return Problem::name_changed(typed, meant, dropped);
}

Problem settle_settings(RunSettings* s) {
  if (Problem p = check_given(*s)) {
    return p;
  }
  // An undo puts a backup back as it is: nothing else is to be done with it.
  if (s->undo && !undo_takes(*s)) {
    return Problem::undo_takes_only(s->undo_option, undo_options(*s));
  }
  if (s->config_path.empty()) {
    return Problem::no_config();
  }
  // A name the system would change leads to another file than it names.
  if (kSystemChangesNames) {
    std::vector<const std::string*> names = {&s->config_path};
    for (const std::string& path : s->list_paths) {
      names.push_back(&path);
    }
    for (const std::string& path : s->area_list_paths) {
      names.push_back(&path);
    }
    for (const std::string* name : names) {
      if (Problem p = changed_name_problem(*name)) {
        return p;
      }
    }
  }
  if (s->listing && !s->first_change_option.empty()) {
    return Problem::listing_refuses(s->first_change_option);
  }
  for (size_t i = 0; i < s->area_list_options.size(); ++i) {
    const AreaListOption& list = s->area_list_options[i];
    if (list.check) {
      if (Problem p = list.check(s->area_list_paths[i], s->further_given)) {
        return p;
      }
    }
  }
  bool forced = !last_trimmed(s->description()).empty();
  if (!s->list_paths.empty() && forced) {
    return Problem::force_with_list();
  }
  if (forced && s->search_tag.empty()) {
    return Problem::force_without_tag();
  }
  if (Problem p = settle_texts(s)) {
    return p;
  }
  for (size_t i : rows_in_check_order()) {
    if (Problem p = settle_value(kOwnedFields[i], &s->fields[i])) {
      return p;
    }
  }
  // An empty -a is most often a variable that was not set ("-a$TAG"): it
  // must not turn a one-area run into an all-areas one.
  if (s->search_tag_given && s->search_tag.empty()) {
    return Problem::tag_empty();
  }
  if (s->search_tag_text.size() > kSearchTagCapacity) {
    return Problem::tag_too_long(long(kSearchTagCapacity));
  }
  return {};
}
