// Where a name leads on Windows: the system makes the whole name ("." and
// ".." taken out, from the working folder or the drive's), the folder it
// ends in is held open, and the last name is looked up in it.  Windows
// matches names without regard to case and follows links itself, and has
// no owners for a privileged run to check, so there is no walk.
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/place.h"

namespace platform {
namespace {

// As many links as the system itself follows in one name.
constexpr int kMostLinks = 63;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The separator of a shown path: '/' where the user wrote only that one.
char separator_of(const std::string& folder) {
  return folder.find('\\') == std::string::npos &&
                 folder.find('/') != std::string::npos
             ? '/'
             : '\\';
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") {
    return name;
  }
  if (name == ".") {
    return folder;
  }
  char last = folder.back();
  if (is_separator(last) || last == ':') {
    return folder + name;
  }
  return folder + separator_of(folder) + name;
}

// A name of the device space ("\\.\NUL", "\\.\COM1"), which the system
// makes of "NUL" or "C:\LORA\CON".
bool is_device(const std::string& full) {
  return full.size() > 4 && full.compare(0, 4, "\\\\.\\") == 0;
}

// Where the folder of a whole name ends: after the separator for a
// drive's root ("C:\") or a share's ("\\server\share\"), else at it.
size_t folder_end(const std::string& full, size_t cut) {
  if (cut > 0 && full[cut - 1] == ':') {
    return cut + 1;
  }
  if (full.size() > 2 && is_separator(full[0]) && is_separator(full[1]) &&
      full.compare(0, 4, "\\\\?\\") != 0) {
    // "\\server\share\": the root is the second separator after "\\".
    size_t first = full.find_first_of("\\/", 2);
    if (first != std::string::npos &&
        full.find_first_of("\\/", first + 1) == cut) {
      return cut + 1;
    }
  }
  return cut;
}

// The folder part of the name as typed, for messages: "sub" for
// "sub\x.dat", "D:\LORA" for "D:\LORA\SYSMSG.DAT", "C:" for "C:x.dat" and
// "." for a bare name; empty when the typed name ends otherwise than the
// whole one (in "." or ".."), whose folder is then shown whole.
std::string typed_folder(const std::string& typed, const std::string& name) {
  size_t cut = typed.find_last_of("\\/");
  size_t start = cut == std::string::npos ? 0 : cut + 1;
  if (cut == std::string::npos && typed.size() > 2 && typed[1] == ':') {
    start = 2;
  }
  if (typed.compare(start, std::string::npos, name) != 0) {
    return std::string();
  }
  std::string folder = typed.substr(0, start);
  while (folder.size() > 1 && is_separator(folder.back()) &&
         !is_separator(folder[folder.size() - 2]) &&
         folder[folder.size() - 2] != ':') {
    folder.pop_back();
  }
  return folder.empty() ? std::string(".") : folder;
}

bool fail(WayRefusal* why, int error) {
  why->kind = WayRefusal::Kind::kSystem;
  why->error = error;
  return false;
}

// The status of an entry, a link followed: it exists when what it leads
// to does.  0, ENOENT, or the reason.
int entry_status(Env& env, Folder at, const std::string& name,
                 FileStatus* status) {
  Folder entry;
  if (env.open_entry(at, name.c_str(), &entry, status) != 0) {
    return errno;
  }
  env.close_entry(entry);
  if (status->kind != EntryKind::kLink) {
    return 0;
  }
  int fd = env.open(at, name.c_str(), OpenFor::kReading);
  if (fd < 0) {
    return errno;
  }
  int error = env.status(fd, status) == 0 ? 0 : errno;
  env.close(fd);
  return error;
}

// Opens the folder of whole name `folder`.  The system follows every link
// of the way but the last name, which is followed here: a folder that is a
// symbolic link or a junction is the folder it leads to.  0, or the
// reason: ENOTDIR when it is no folder.
int open_folder(Env& env, std::string folder, std::shared_ptr<HeldFolder>* held,
                FileStatus* status) {
  for (int links = 0;; ++links) {
    Folder entry;
    if (env.open_entry(Folder(), folder.c_str(), &entry, status) != 0) {
      return errno;
    }
    *held = std::make_shared<HeldFolder>(env, entry);
    if (status->kind == EntryKind::kFolder) {
      return 0;
    }
    if (status->kind != EntryKind::kLink) {
      return ENOTDIR;
    }
    if (links == kMostLinks) {
      return ELOOP;
    }
    std::string target;
    if (env.read_link(entry, &target) != 0) {
      return errno;
    }
    held->reset();
    bool whole = (target.size() > 1 && target[1] == ':') ||
                 (!target.empty() && is_separator(target[0]));
    if (!whole) {
      size_t cut = folder.find_last_of("\\/");
      std::string up = cut == std::string::npos
                           ? "."
                           : folder.substr(0, folder_end(folder, cut));
      target = joined(up, target);
    }
    if (env.full_path(target, &folder) != 0) {
      return errno;
    }
  }
}

// The name of the entry `name` of folder `at` in its case on disk
// (SYSMSG.DAT for sysmsg.dat typed), so that the names derived from it are
// those the board's own files have; the name as typed when the folder
// cannot be listed.
std::string name_on_disk(Env& env, Folder at, const std::string& name) {
  std::vector<std::string> names;
  if (name == "." || env.list_folder(at, &names) != 0) {
    return name;
  }
  for (const std::string& candidate : names) {
    if (candidate == name) {
      return name;
    }
  }
  for (const std::string& candidate : names) {
    if (equal_ignoring_case(candidate, name)) {
      return candidate;
    }
  }
  return name;
}

}  // namespace

std::string Place::path() const { return joined(folder_path, name); }

bool locate(Env& env, const std::string& typed, Place* place, WayRefusal* why) {
  *place = Place();
  *why = WayRefusal();
  if (typed.empty()) {
    return fail(why, ENOENT);
  }
  std::string full;
  if (env.full_path(typed, &full) != 0) {
    return fail(why, errno);
  }
  if (is_device(full)) {
    // A device is no file of a folder: it is named as typed, from the
    // working folder, and is there whatever its status says.
    Folder here;
    if (env.open_entry(Folder(), ".", &here, &place->folder_status) != 0) {
      return fail(why, errno);
    }
    env.close_entry(here);
    place->folder = std::make_shared<HeldFolder>(env, Folder());
    place->folder_path = ".";
    place->name = typed;
    place->exists = true;
    Folder device;
    if (env.open_entry(Folder(), typed.c_str(), &device, &place->status) == 0) {
      env.close_entry(device);
    }
    place->status.kind = EntryKind::kOther;
    return true;
  }
  size_t cut = full.find_last_of("\\/");
  if (cut == std::string::npos) {
    return fail(why, ENOENT);
  }
  std::string folder = full.substr(0, folder_end(full, cut));
  std::string name = full.substr(cut + 1);
  if (name.empty()) {
    // A root itself, such as "C:\".
    name = ".";
  }
  std::shared_ptr<HeldFolder> held;
  FileStatus folder_status;
  if (int error = open_folder(env, folder, &held, &folder_status); error != 0) {
    return fail(why, error);
  }
  std::string shown = name == "." ? std::string() : typed_folder(typed, name);
  place->folder = std::move(held);
  place->folder_status = folder_status;
  place->folder_path = shown.empty() ? folder : shown;
  place->name = name;
  int error = entry_status(env, place->at(), name, &place->status);
  if (error == 0) {
    place->exists = true;
    place->name = name_on_disk(env, place->at(), name);
  } else if (error == ENOENT) {
    place->status = FileStatus();
  } else {
    *place = Place();
    return fail(why, error);
  }
  return true;
}

bool same_new_file(const Place& a, const Place& b) {
  return a.folder_status.id == b.folder_status.id &&
         equal_ignoring_case(a.name, b.name);
}

bool same_name(std::string_view a, std::string_view b) {
  return equal_ignoring_case(a, b);
}

// The system follows the links of a name itself, so the folder is the one
// the name shows.
std::string folder_from_here(Env&, const Place& place) {
  return place.folder_path;
}

}  // namespace platform
