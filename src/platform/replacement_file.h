// Files replaced whole, never half-written: the Squish area list and the
// board's index.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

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

  // `target` is a path found by find_new_file.  When it is a symbolic link,
  // the file it leads to is the one replaced; an existing target must be a
  // regular file.
  bool create(const std::string& target, std::string* err);
  // Writes bytes after those written before.
  bool write(std::string_view bytes, std::string* err);
  // Syncs what was written and renames it over the target, which
  // keeps its permission bits, and its owner and group where the system
  // allows; then syncs the folder, so that the rename itself is on disk.
  bool commit(std::string* err);
  // True once commit() has put the file in the target's place, even when
  // syncing the folder afterwards failed.
  bool replaced() const { return replaced_; }
  // Removes the temporary file; the target is left as it was.
  void abandon();

 private:
  Env& env_;
  int fd_ = -1;
  std::string target_;
  std::string temp_;
  unsigned mode_ = 0;
  bool replaced_ = false;
  bool keep_owner_ = false;
  unsigned owner_ = 0;
  unsigned group_ = 0;
};

// Whether create() could replace `target`, without making anything: it
// leads to a regular file or to nothing yet, in a folder that can be
// written.  For a run that only shows what it would do.
bool can_replace(const std::string& target, std::string* err);

}  // namespace platform
