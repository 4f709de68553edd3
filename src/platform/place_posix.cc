#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "platform/place.h"

namespace platform {
namespace {

// As many links as the system itself follows in one name.
constexpr int kMostLinks = 40;

// An access control list as the kernel gives it: a version, then entries
// of a tag, the permissions and a user's or a group's number, each
// little-endian, read a byte at a time.
constexpr uint32_t kListVersion = 2;
constexpr size_t kListHead = 4, kListEntry = 8;
constexpr uint16_t kNamedUser = 0x02, kOwningGroup = 0x04, kNamedGroup = 0x08,
                   kMask = 0x10;
constexpr uint16_t kWriteBit = 0x02;

uint32_t little_endian(const std::string& bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t k = width; k-- > 0;) {
    value = (value << 8) | uint8_t(bytes[at + k]);
  }
  return value;
}

// Who else the folder's access control list lets write it.
struct ListWriter {
  bool known = false;  // the list was read and is of the kernel's form
  bool any = false;    // somebody but the trusted user can write
  bool user = false;   // a named user, else a group
  bool named = false;  // the group is a named one, not the folder's own
  uint32_t id = 0;
};

// The first entry of the list, in its order (named users, the folder's
// group, named groups), that lets another user than `trusted` or root
// write, the mask applied.
ListWriter list_writer(const std::string& bytes, uint32_t trusted) {
  ListWriter found;
  if (bytes.size() < kListHead || (bytes.size() - kListHead) % kListEntry ||
      little_endian(bytes, 0, 4) != kListVersion) {
    return found;
  }
  found.known = true;
  bool masked = false;
  for (size_t at = kListHead; at < bytes.size(); at += kListEntry) {
    uint32_t tag = little_endian(bytes, at, 2);
    uint32_t perm = little_endian(bytes, at + 2, 2);
    uint32_t id = little_endian(bytes, at + 4, 4);
    if (tag == kMask) {
      masked = !(perm & kWriteBit);
      continue;
    }
    bool user = tag == kNamedUser;
    bool writes = perm & kWriteBit;
    if (found.any || !writes ||
        !(user || tag == kOwningGroup || tag == kNamedGroup) ||
        (user && (id == trusted || id == 0))) {
      continue;
    }
    found.any = true;
    found.user = user;
    found.named = tag == kNamedGroup;
    found.id = id;
  }
  // A mask without the write bit keeps every entry it covers from writing.
  found.any = found.any && !masked;
  return found;
}

std::string joined(const std::string& folder, std::string_view name) {
  // Up from a folder named from "/" is its parent by name too.
  if (name == ".." && folder.size() > 1 && folder[0] == '/') {
    size_t slash = folder.find_last_of('/', folder.size() - 2);
    return slash == 0 ? "/" : folder.substr(0, slash);
  }
  if (folder.empty() || folder == ".") {
    return std::string(name);
  }
  if (folder.back() == '/') {
    return folder + std::string(name);
  }
  return folder + "/" + std::string(name);
}

// The names of a path, in order; empty ones and "." left out.
std::vector<std::string> names_of(std::string_view path) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) {
      slash = path.size();
    }
    std::string_view name = path.substr(pos, slash - pos);
    if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    pos = slash + 1;
  }
  return names;
}

// The names of a path the walk went, each "name/.." pair taken out: every
// name it entered is a folder of its own, never a link (a link's names
// take its place), so its ".." is the folder before it.
std::vector<std::string> tidied(std::string_view path) {
  std::vector<std::string> out;
  for (const std::string& name : names_of(path)) {
    if (name == ".." && !out.empty() && out.back() != "..") {
      out.pop_back();
    } else {
      out.push_back(name);
    }
  }
  return out;
}

struct Walk {
  Env& env;
  RunUser user;
  WayRefusal* why;
  std::shared_ptr<HeldFolder> folder;
  FileStatus folder_status;
  std::string folder_path;
  std::deque<std::string> names;
  int links = 0;
  bool followed = false;  // a link was followed

  bool fail(int error) {
    why->kind = WayRefusal::Kind::kSystem;
    why->error = error;
    return false;
  }

  // Whether anyone but `trusted` and root can write the folder `at`, whose
  // status is `st`: its owner, every user, a group, or whom its access
  // control list lets in; who goes to why->who, the one user (when there is
  // one) to why->user.  A group write bit is also how a folder shows the
  // mask of such a list; a list that cannot be read leaves it the group's.
  bool written_by_others(const FileStatus& st, Folder at, uint32_t trusted) {
    why->user.clear();
    why->via_acl = false;
    if (st.owner != trusted && st.owner != 0) {
      why->user = env.user_name(st.owner);
      why->who = "user " + why->user;
      return true;
    }
    if (st.permissions & kOtherWrite) {
      why->who = "every user";
      return true;
    }
    if (!(st.permissions & kGroupWrite)) {
      return false;
    }
    std::string bytes;
    ListWriter list;
    if (env.access_list(at, &bytes) == 0 && !bytes.empty()) {
      list = list_writer(bytes, trusted);
    }
    if (!list.known) {
      why->who = "group " + env.group_name(st.group);
      return true;
    }
    if (!list.any) {
      return false;
    }
    // The folder's own group writes as a group write bit would.
    why->via_acl = list.user || list.named;
    if (list.user) {
      why->user = env.user_name(list.id);
      why->who = "user " + why->user;
    } else {
      why->who = "group " + env.group_name(list.named ? list.id : st.group);
    }
    return true;
  }

  // A folder a privileged run may step into: root's (its owner can write
  // it, whatever its bits say), and written by nobody else.
  bool may_enter(const FileStatus& st, Folder at, const std::string& path) {
    if (!user.privileged || !written_by_others(st, at, 0)) {
      return true;
    }
    why->kind = WayRefusal::Kind::kWritableFolder;
    why->privileged = true;
    why->where = path;
    return false;
  }

  // A file, or a link on the way or met as the name itself (`last`), of
  // more than one name may be used only in a folder nobody but the run's
  // user (and root) can write.
  bool may_use(const FileStatus& st, const std::string& path, bool last) {
    if (st.links <= 1 ||
        (st.kind != EntryKind::kRegular && st.kind != EntryKind::kLink)) {
      return true;
    }
    if (!written_by_others(folder_status, folder->get(),
                           user.privileged ? 0 : user.uid)) {
      return true;
    }
    why->kind = WayRefusal::Kind::kHardLinks;
    why->privileged = user.privileged;
    why->links = st.links;
    why->where = path;
    why->link_is_name = last;
    return false;
  }

  // A link the run may follow: its own user's or root's, and only root's
  // for a privileged run.
  bool may_follow(const FileStatus& st, const std::string& path, bool last) {
    if (st.owner == 0 || (!user.privileged && st.owner == user.uid)) {
      return true;
    }
    why->kind = WayRefusal::Kind::kForeignLink;
    why->privileged = user.privileged;
    why->user = env.user_name(st.owner);
    why->who = "user " + why->user;
    why->where = path;
    why->link_is_name = last;
    return false;
  }

  bool enter(Folder entry, const FileStatus& st, std::string path) {
    auto held = std::make_shared<HeldFolder>(env, entry);
    if (!may_enter(st, entry, path)) {
      return false;
    }
    folder = std::move(held);
    folder_status = st;
    folder_path = std::move(path);
    return true;
  }

  bool enter_root() {
    Folder root;
    FileStatus st;
    if (env.open_root(&root, &st) != 0) {
      return fail(errno);
    }
    return enter(root, st, "/");
  }

  // The working folder, for a name relative to it.  A privileged run
  // reaches it from "/" too, so that every folder above it is checked.
  bool enter_working_folder() {
    Folder here;
    FileStatus here_status;
    if (env.open_entry(Folder(), ".", &here, &here_status) != 0) {
      return fail(errno);
    }
    if (!user.privileged) {
      folder = std::make_shared<HeldFolder>(env, here);
      folder_status = here_status;
      folder_path = ".";
      return true;
    }
    HeldFolder held_here(env, here);
    std::string path;
    if (env.working_folder(&path) != 0) {
      return fail(errno);
    }
    if (!enter_root()) {
      return false;
    }
    for (const std::string& name : names_of(path)) {
      Folder entry;
      FileStatus st;
      if (env.open_entry(folder->get(), name.c_str(), &entry, &st) != 0) {
        return fail(errno);
      }
      if (st.kind != EntryKind::kFolder) {
        env.close_entry(entry);
        return fail(ENOTDIR);
      }
      if (!enter(entry, st, joined(folder_path, name))) {
        return false;
      }
    }
    // The folder reached by name must be the one the run stands in.
    if (!(folder_status.id == here_status.id)) {
      return fail(ESTALE);
    }
    return true;
  }

  // The entry of the folder in hand that `name` means: the name itself,
  // else the first that differs from it only in case.  0, or the error:
  // ENOENT when there is none.
  int match(const std::string& name, std::string* found) {
    Folder entry;
    FileStatus st;
    if (env.open_entry(folder->get(), name.c_str(), &entry, &st) == 0) {
      env.close_entry(entry);
      *found = name;
      return 0;
    }
    if (errno != ENOENT || name == "..") {
      return errno;
    }
    std::vector<std::string> names;
    if (env.list_folder(folder->get(), &names) != 0) {
      return errno;
    }
    found->clear();
    for (const std::string& candidate : names) {
      if (equal_ignoring_case(candidate, name) &&
          (found->empty() || candidate < *found)) {
        *found = candidate;
      }
    }
    return found->empty() ? ENOENT : 0;
  }

  bool follow(Folder link) {
    HeldFolder held(env, link);
    followed = true;
    if (++links > kMostLinks) {
      return fail(ELOOP);
    }
    std::string target;
    if (env.read_link(link, &target) != 0) {
      return fail(errno);
    }
    std::vector<std::string> more = names_of(target);
    names.insert(names.begin(), more.begin(), more.end());
    return target.empty() || target[0] != '/' || enter_root();
  }

  bool run(const std::string& typed, Place* place) {
    if (typed.empty()) {
      return fail(ENOENT);
    }
    if (!(typed[0] == '/' ? enter_root() : enter_working_folder())) {
      return false;
    }
    for (const std::string& name : names_of(typed)) {
      names.push_back(name);
    }
    if (names.empty()) {
      // The name is a folder itself, such as "/" or ".".
      names.push_back(".");
    }
    while (!names.empty()) {
      std::string name = names.front();
      names.pop_front();
      bool last = names.empty();
      std::string found;
      if (int error = match(name, &found); error != 0) {
        if (!last || error != ENOENT) {
          return fail(error);
        }
        place->name = name;
        break;
      }
      Folder entry;
      FileStatus st;
      if (env.open_entry(folder->get(), found.c_str(), &entry, &st) != 0) {
        return fail(errno);
      }
      std::string path = joined(folder_path, found);
      if (st.kind == EntryKind::kLink) {
        if (!may_follow(st, path, last) || !may_use(st, path, last)) {
          env.close_entry(entry);
          return false;
        }
        if (!follow(entry)) {
          return false;
        }
        if (names.empty()) {
          // A link to "." or "/": the folder itself.
          names.push_back(".");
        }
        continue;
      }
      if (last) {
        env.close_entry(entry);
        if (!may_use(st, path, true)) {
          return false;
        }
        place->name = found;
        place->exists = true;
        place->status = st;
        break;
      }
      if (st.kind != EntryKind::kFolder) {
        env.close_entry(entry);
        return fail(ENOTDIR);
      }
      if (!enter(entry, st, path)) {
        return false;
      }
    }
    place->folder = folder;
    place->folder_status = folder_status;
    place->folder_path = folder_path;
    place->through_link = followed;
    return true;
  }
};

}  // namespace

std::string Place::path() const { return joined(folder_path, name); }

bool locate(Env& env, const std::string& typed, Place* place, WayRefusal* why) {
  *place = Place();
  *why = WayRefusal();
  Walk walk{env, env.run_user(), why, nullptr, {}, "", {}, 0, false};
  return walk.run(typed, place);
}

bool same_new_file(const Place& a, const Place& b) {
  return a.folder_status.id == b.folder_status.id && a.name == b.name;
}

bool same_name(std::string_view a, std::string_view b) { return a == b; }

std::string folder_from_here(Env& env, const Place& place) {
  const std::string& path = place.folder_path;
  std::vector<std::string> names = tidied(path);
  std::string out;
  if (path.empty() || path[0] != '/') {
    for (const std::string& name : names) {
      out += (out.empty() ? "" : "/") + name;
    }
    return out.empty() ? "." : out;
  }
  // A whole path, as a privileged run's walk or a link to one gives: from
  // the working folder when the two share a folder below "/".
  std::string here;
  if (env.working_folder(&here) != 0 || here.empty() || here[0] != '/') {
    return path;
  }
  std::vector<std::string> from = tidied(here);
  size_t common = 0;
  while (common < from.size() && common < names.size() &&
         from[common] == names[common]) {
    ++common;
  }
  if (common == 0) {
    return path;
  }
  for (size_t k = common; k < from.size(); ++k) {
    out += out.empty() ? ".." : "/..";
  }
  for (size_t k = common; k < names.size(); ++k) {
    out += (out.empty() ? "" : "/") + names[k];
  }
  return out.empty() ? "." : out;
}

}  // namespace platform
