#include "export/derived_names.h"

#include <utility>

#include "base/text.h"

namespace {

// Where the extension of the file name starts (its dot), or npos.
size_t extension_at(const std::string& path) {
  size_t name_start = split_path(path).folder.size();
  size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < name_start ? std::string::npos : dot;
}

// `upper` ("IDX") in the case of the extension as typed.
std::string in_case_of(std::string_view typed, std::string upper) {
  bool lower = false, capital = false;
  for (char c : typed) {
    lower = lower || (c >= 'a' && c <= 'z');
    capital = capital || (c >= 'A' && c <= 'Z');
  }
  if (lower && !capital) {
    for (char& c : upper) {
      c = lower_ascii(c);
    }
  }
  return "." + upper;
}

// `config_path` with its extension replaced by `upper` in the case of the
// extension as typed, or with `upper` appended when it has none.
std::string with_extension(const std::string& config_path, std::string upper) {
  size_t dot = extension_at(config_path);
  if (dot == std::string::npos) {
    return config_path + "." + upper;
  }
  return config_path.substr(0, dot) +
         in_case_of(std::string_view(config_path).substr(dot),
                    std::move(upper));
}

}  // namespace

bool derive_index_path(const std::string& config_path,
                       std::string* index_path) {
  size_t dot = extension_at(config_path);
  if (dot == std::string::npos) {
    return false;
  }
  *index_path = config_path.substr(0, dot) +
                in_case_of(std::string_view(config_path).substr(dot), "IDX");
  return true;
}

std::string derive_backup_path(const std::string& config_path) {
  return with_extension(config_path, "BAK");
}

std::string derive_numbered_backup_path(const std::string& config_path,
                                        int number) {
  std::string digits = std::to_string(number % 100);
  if (digits.size() < 2) {
    digits = "0" + digits;
  }
  return with_extension(config_path, "B" + digits);
}

int numbered_backup_number(const std::string& config_path,
                           std::string_view name) {
  // The name of number 0, in the folder: all but its two digits must match.
  std::string zero(
      split_path(derive_numbered_backup_path(config_path, 0)).name);
  size_t digits = zero.size() - 2;
  if (name.size() != zero.size() ||
      !equal_ignoring_case(name.substr(0, digits),
                           std::string_view(zero).substr(0, digits))) {
    return 0;
  }
  int number = 0;
  for (char c : name.substr(digits)) {
    if (c < '0' || c > '9') {
      return 0;
    }
    number = number * 10 + (c - '0');
  }
  return number >= kFirstBackupNumber && number <= kLastBackupNumber ? number
                                                                     : 0;
}
