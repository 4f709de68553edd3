// Files replaced whole, never half-written: the board's index, the Squish
// area list and the backup of the configuration file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "platform/env.h"
#include "platform/place.h"

namespace platform {

// What a new file takes from the file it is modelled on (`like`): its
// mode, owner and group, as a backup or a new index does, or its mode
// alone, as a new area list does, which stays the run's own file.
enum class Takes { kModeOwnerAndGroup, kModeOnly };

// How the target is held from the checks to its rename (Env::hold): alone,
// or sharing reading with this run, which reads it meanwhile (a backup).
enum class Holds { kAlone, kSharingReading };

// Which step of making a replacement failed.
enum class ReplaceStep {
  kTarget,  // the target exists and is no regular file, or may not be
            // replaced (it is read-only)
  kInUse,   // another program holds the target open
  kFolder,  // the folder takes no new file
  kSpace,   // the space could not be had (no space, or over ulimit -f)
  kOwner,   // a privileged run could not give the file its owner and group
};

// Whether `reason`, for which a file's space could not be had, is the file
// system's lack of space: no space left, or the user's quota spent.
bool means_no_space(const std::string& reason);

// A file replaced whole: its bytes go to a temporary file beside the target,
// and only commit() puts it in the target's place.  Destroying an uncommitted
// file removes the temporary file, so the target stays as it was.
//
// The temporary file is named after the target (SQUISH.CFG.korvane-Ab12Cd)
// and locked while it is written; those that a killed run left behind, and
// nobody holds, are removed when a new one is committed.
class ReplacementFile {
 public:
  explicit ReplacementFile(Env& env) : env_(env) {}
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Makes the temporary file for `target` in the target's folder (a link
  // on the way was followed by the walk, so the file it leads to is the one
  // replaced) and gives it `space` bytes, so that writing it later cannot run
  // out of space.  An existing target is held (Env::hold) from now until
  // just before the rename.  The new file gets the permissions, owner and
  // group of `like` when given, else those of the target when it exists:
  // the owner and group now, the permissions at commit().  Where the owner
  // cannot be given (a run that may not give files away), the file is the
  // run's, with the group where it can be had; a privileged run that cannot
  // give them is refused (Problem::owner_not_kept, without the name, at the
  // step kOwner), for a file of its own in a folder of another user's would
  // be a file nobody meant.  The set-user-ID bit is kept only for a file of
  // `like`'s owner, the set-group-ID bit only for one of its group, so that
  // no file runs as a user or group that did not make it so.  With
  // Takes::kModeOnly the file stays the run's, and takes `like`'s mode under
  // the same rule.
  // On failure, `*step` says which step failed.  Every function that fails
  // returns a failure with the system's reason, unless it says otherwise.
  Problem create(const Place& target, uint64_t space, const FileStatus* like,
                 ReplaceStep* step, Takes takes = Takes::kModeOwnerAndGroup,
                 Holds holds = Holds::kAlone);
  // Writes bytes after those written before.
  Problem write(std::string_view bytes);
  // Cuts the file to what was written, gives it its permissions and syncs
  // it: it is whole on disk, still under its temporary name.  commit() does
  // this first when it has not been done.
  Problem finish();
  // Finishes the file and renames it over the target; then syncs the
  // folder, so that the rename itself is on disk.  When the target's name
  // then holds another file than the one written (another program put one
  // of its own in the temporary file's place before the rename), it fails
  // with Problem::replaced_during_run(), without the name.
  Problem commit();
  // As commit(), but to `name` in the target's folder, never over a file of
  // that name: a backup that takes another name than its own for a while.
  Problem commit_as(const std::string& name);
  // The status of the target as held since create(), when it is held.
  bool held_status(FileStatus* status) const;
  // Whether the target, read through its hold where the hold can be read
  // (Windows, where the target cannot be opened again while it is held),
  // holds exactly `bytes`; false when it cannot be read so.
  bool held_holds(std::string_view bytes) const;
  // True once commit() has put the file in the target's place, even when
  // syncing the folder afterwards failed.
  bool replaced() const { return replaced_; }
  // True once commit() found another file than the one written under the
  // target's name.
  bool swapped() const { return swapped_; }
  bool made() const { return fd_ >= 0 || (finished_ && !temp_.empty()); }
  // Removes the temporary file; the target is left as it was.
  void abandon();

 private:
  Problem make_locked_temp();
  // Fails at `*step` kOwner only when the owner could not be kept.
  Problem take_owner(ReplaceStep* step);
  void release_hold();
  Problem take_space(uint64_t space);
  Problem put_in_place(const std::string& name, bool replace);

  Env& env_;
  int fd_ = -1;
  uint64_t written_ = 0;
  Place target_;
  std::string temp_;  // its name in the target's folder
  FileId id_;         // the file written, which the target is to be
  int hold_ = -1;     // the existing target, held
  bool finished_ = false;
  bool replaced_ = false;
  bool swapped_ = false;
  // The file whose permissions, owner and group the new one takes (its
  // set-id bits cleared where the new file is not of its owner or group);
  // none: a new file's own.
  bool has_like_ = false;
  bool owner_too_ = true;  // the owner and group too, not the mode alone
  FileStatus like_;
};

// Removes the temporary files of `target` that a killed run left and
// nobody holds, as commit() does: for a file the run leaves as it is.
void remove_left_over_temps(Env& env, const Place& target);

// A temporary file that a killed run left beside a target, and when it was
// last written (FileStatus::modified_seconds).
struct LeftOver {
  std::string name;  // in the target's folder
  int64_t modified = 0;
};

// The temporary files of `target` that a killed run left and nobody holds,
// as commit() would remove them, in the order of their names; nothing is
// removed or written, so that a preview and a listing may look.
std::vector<LeftOver> left_over_temps(Env& env, const Place& target);

// What create() would find, without making anything: the target is a
// regular file that may be held, or nothing yet, its folder may be
// written, and a privileged run may give the new file the owner of `like`
// (when given, else of the target) as far as it can tell.  For a run that
// only shows what it would do.
Problem can_replace(Env& env, const Place& target, const FileStatus* like,
                    ReplaceStep* step, Takes takes = Takes::kModeOwnerAndGroup,
                    Holds holds = Holds::kAlone);

}  // namespace platform
