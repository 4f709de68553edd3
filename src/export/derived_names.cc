#include "export/derived_names.h"

#include "base/text.h"

namespace {

// Where the extension of the file name starts (its dot), or npos.
size_t extension_at(const std::string& path) {
  size_t name_start = split_path(path).folder.size();
  size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < name_start ? std::string::npos
                                                      : dot;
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
  size_t dot = extension_at(config_path);
  if (dot == std::string::npos) {
    return config_path + ".BAK";
  }
  return config_path.substr(0, dot) +
         in_case_of(std::string_view(config_path).substr(dot), "BAK");
}
