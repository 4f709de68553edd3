#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

#include "base/text.h"

namespace platform {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.empty() ? "." : path.c_str(), &st) == 0;
}

std::string join(const std::string& folder, std::string_view name) {
  if (folder.empty()) {
    return std::string(name);
  }
  if (folder.back() == '/') {
    return folder + std::string(name);
  }
  return folder + "/" + std::string(name);
}

// Finds `name` in `folder`: exactly, or else ignoring case.  Empty when none.
std::string match_in_folder(const std::string& folder, std::string_view name) {
  if (exists(join(folder, name))) {
    return std::string(name);
  }
  if (name == "." || name == "..") {
    return "";
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    return "";
  }
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (equal_ignoring_case(candidate, name) &&
        (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(dir);
  return best;
}

// Walks `typed` component by component; fills `*found` with the real path.
bool walk(const std::string& typed, std::string* found) {
  std::string path = (!typed.empty() && typed[0] == '/') ? "/" : "";
  size_t pos = 0;
  while (pos <= typed.size()) {
    size_t slash = typed.find('/', pos);
    if (slash == std::string::npos) {
      slash = typed.size();
    }
    std::string_view part(typed.data() + pos, slash - pos);
    if (!part.empty()) {
      std::string match = match_in_folder(path, part);
      if (match.empty()) {
        return false;
      }
      path = join(path, match);
    }
    pos = slash + 1;
  }
  *found = path;
  return true;
}

}  // namespace

bool find_file(const std::string& typed, std::string* found) {
  if (typed.empty()) {
    return false;
  }
  if (exists(typed)) {
    *found = typed;
    return true;
  }
  return walk(typed, found);
}

bool find_new_file(const std::string& typed, std::string* found) {
  size_t slash = typed.rfind('/');
  std::string folder;
  std::string name = typed;
  if (slash != std::string::npos) {
    folder = typed.substr(0, slash + 1);
    name = typed.substr(slash + 1);
    if (!find_file(folder, &folder)) {
      return false;
    }
  }
  if (name.empty()) {
    return false;
  }
  std::string match = match_in_folder(folder, name);
  *found = join(folder, match.empty() ? name : match);
  return true;
}

}  // namespace platform
