// Where a name given on the command line leads: the folder the file is in,
// reached by one walk from "/" and held open, and its name in that folder.
//
// The walk matches each name as a DOS board names its files on a
// case-sensitive file system (SYSMSG.DAT finds sysmsg.dat: the name as
// typed first, else the first name in byte order that differs from it only
// in the case of a to z).  It follows a symbolic link only when the link
// belongs to the run's own user or to root, for another user's link could
// lead a run anywhere.  A privileged run (the superuser, or one holding a
// capability) also steps only into folders that root owns and that no group
// and no other user can write, so that nobody else can swap what it works
// on: such a run does for its files whatever they ask, and a planted link or
// file would have it write or read any file of the system.
//
// The file a name leads to, and a symbolic link met as the name itself, may
// have one name only where anyone but the run's user (and root) can write
// its folder: another user of a shared folder could have linked a file of
// the run's user there, which the run would then read or write as a file
// of the board's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

// A folder the Env holds, given back to it when the last copy goes.
class HeldFolder {
 public:
  HeldFolder(Env& env, Folder folder) : env_(env), folder_(folder) {}
  ~HeldFolder() { env_.close_entry(folder_); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  Folder get() const { return folder_; }

 private:
  Env& env_;
  Folder folder_;
};

// Where a file is, or is to be made.
struct Place {
  std::shared_ptr<HeldFolder> folder;
  FileStatus folder_status;
  // The folder as the walk went, for messages: "/srv/lora", or "." and "sub"
  // for a name given relative to the working folder.
  std::string folder_path;
  // Its name in the folder: the entry matched, or the last name as typed
  // when there is none.
  std::string name;
  bool exists = false;
  FileStatus status;  // when it exists: never a link's, links are followed
  // A symbolic link was followed on the way, or as the name itself: the
  // folder is not the one the name as typed shows.
  bool through_link = false;

  Folder at() const { return folder->get(); }
  // The path shown for the file itself: "/srv/lora/SYSMSG.IDX", or
  // "D:\\LORA\\SYSMSG.IDX".
  std::string path() const;
};

// Why a walk stopped short.
struct WayRefusal {
  enum class Kind {
    kSystem,          // `error` says why: a folder of the way is missing...
    kWritableFolder,  // a privileged run met a folder others can write
    kForeignLink,     // a link of a user the run may not follow
    kHardLinks,       // a file of more than one name, in a folder others
                      // can write
  };
  Kind kind = Kind::kSystem;
  int error = 0;
  bool privileged = false;
  // Who else can write the folder or owns the link: "user bbs", "group
  // fido", "every user"; and the user to run as instead, where there is one.
  std::string who;
  std::string user;
  // They can write it through the folder's access control list.
  bool via_acl = false;
  // The names the file has, for kHardLinks.
  uint64_t links = 0;
  // The folder, or the link.
  std::string where;
  // The link (or, of kHardLinks, the file of two names) is the name given
  // itself, not a link on the way to it.
  bool link_is_name = false;
};

// Finds where `typed` leads.  Its last name need not exist: the place is
// then where it would be made.  False, with the reason in *why, when a
// folder on the way is missing or may not be used.
bool locate(Env& env, const std::string& typed, Place* place, WayRefusal* why);

// The identity of a place's folder and whether two places name one file
// that does not exist yet.
bool same_new_file(const Place& a, const Place& b);

// Whether two names of one folder name one entry, as the system tells
// names apart: byte for byte on POSIX, without regard to case on Windows.
bool same_name(std::string_view a, std::string_view b);

// The path of the place's folder from the working folder, as a name typed
// there would lead to it: relative where it can be ("../dosc/LORA", "."
// for the working folder itself), else whole ("/srv/lora").
std::string folder_from_here(Env& env, const Place& place);

}  // namespace platform
