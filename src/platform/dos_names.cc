/*
 * Resolves a typed path to the spelling the file system has, trying it as typed before walking it
 * component by component. The walk looks each component up in the folder already matched, and the
 * first one without a match ends it. `*found` is written only on success.
 */
#include "platform/dos_names.h"

#include <string_view>
#include <vector>

#include "base/text.h"

namespace platform {
namespace {

bool exists(Env& env, const std::string& path) {
  struct stat st;
  return env.stat(path.empty() ? "." : path.c_str(), &st, false) == 0;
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
std::string match_in_folder(Env& env, const std::string& folder,
                            std::string_view name) {
  if (exists(env, join(folder, name))) {
    return std::string(name);
  }
  // These two are never names to be matched by case, so a failed exact lookup is final.
  if (name == "." || name == "..") {
    return "";
  }
  std::vector<std::string> names;
  if (env.list_folder(folder.empty() ? "." : folder.c_str(), &names) != 0) {
    return "";
  }
  std::string best;
  // The smallest name in byte order wins whatever order the folder lists: for SYSMSG.DAT,
  // "Sysmsg.dat" comes before "sysmsg.dat".
  for (const std::string& candidate : names) {
    if (equal_ignoring_case(candidate, name) &&
        (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  return best;
}

// Walks `typed` component by component; fills `*found` with the real path.
bool walk(Env& env, const std::string& typed, std::string* found) {
  std::string path = typed[0] == '/' ? "/" : "";
  size_t pos = typed[0] == '/' ? 1 : 0;
  // Empty parts are skipped: "/A//b" gives "A", nothing, then "b", and pos ends at 6, past the
  // size of 5.
  while (pos <= typed.size()) {
    size_t slash = typed.find('/', pos);
    if (slash == std::string::npos) {
      slash = typed.size();
    }
    std::string_view part(typed.data() + pos, slash - pos);
    if (!part.empty()) {
      std::string match = match_in_folder(env, path, part);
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

bool find_file(Env& env, const std::string& typed, std::string* found) {
  if (typed.empty()) {
    return false;
  }
  if (exists(env, typed)) {
    *found = typed;
    return true;
  }
  return walk(env, typed, found);
}

bool find_new_file(Env& env, const std::string& typed, std::string* found) {
  PathParts parts = split_path(typed);
  std::string folder(parts.folder);
  // `folder` is argument and result at once; walk() allows this by assigning `*found` only after
  // its last read of `typed`.
  if (!folder.empty() && !find_file(env, folder, &folder)) {
    return false;
  }
  if (parts.name.empty()) {
    return false;
  }
  std::string match = match_in_folder(env, folder, parts.name);
  *found = join(folder, match.empty() ? parts.name : std::string_view(match));
  return true;
}

}  // namespace platform
