// The files of a run: opened and checked before the prompt, in one order,
// so that nothing is changed before every one of them is known to be what
// its role needs; and the files derived from the records, put in place
// after the pass.  What is declared here is defined in run_files.cc (the
// checks), list_file.cc (the descriptions list), replaced.cc (the files
// replaced whole and their room) and derived.cc (the index and the area
// lists).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/problem.h"
#include "base/settings.h"
#include "desclist/wanted_tags.h"
#include "platform/byte_file.h"
#include "platform/env.h"
#include "platform/replacement_file.h"

class Writer;

// How many records are read, and written back, at a time.
constexpr size_t kRecordsPerBatch = 512;

// What a run does with its files.
enum class RunMode {
  kRun,      // changes them
  kLook,     // opens them as a run would, but only reads (the preview)
  kListing,  // reads the configuration file alone
};

// A file the run replaces whole.
struct Replaced {
  explicit Replaced(platform::Env& env) : file(env) {}
  bool wanted = false;
  std::string path;   // as typed, or as derived from a name typed
  std::string found;  // where it is, or is to be
  platform::ReplacementFile file;  // made in a run only
};

// The room each file system has left, as the files replaced take it.
using RoomTaken = std::map<uint64_t, uint64_t>;

// Makes the temporary file of `r` and gives it `room` bytes, with the mode
// and owner of `like` when given; a preview only makes sure that it could,
// and that the room is there (`taken` sums the rooms asked of each file
// system).  On failure, *step says which step failed, and *folder names
// the folder.
bool make_room(RunMode mode, platform::Env& env, Replaced* r, uint64_t room,
               const struct stat* like, RoomTaken* taken,
               platform::ReplaceStep* step, std::string* folder,
               std::string* err);

// An existing area list of kind `i` holds only the lines of such a list:
// -s pointed at the tosser's own configuration must not replace it.
Problem check_area_list(platform::Env& env, size_t i, const Replaced& r);

struct RunFiles {
  explicit RunFiles(platform::Env& env);

  platform::Env& env;
  platform::ByteFile config;
  // Where its records are read a batch at a time, had before the prompt.
  std::vector<uint8_t> batch;
  size_t record_count = 0;  // its whole records
  bool tag_found = false;    // a record carries the search tag
  uint64_t area_list_room[kAreaListCount] = {};  // the bytes each list takes
  // The tags the run looks up, with what the list gives each.
  WantedTags tags;
  long list_marked = -1;  // UTF-8 list: characters made "?"; else -1
  Replaced index;
  // The bytes of the index and of the area lists, built by the pass: their
  // room is taken before the prompt.
  std::string index_bytes;
  std::string area_list_bytes[kAreaListCount];
  std::unique_ptr<Replaced> area_lists[kAreaListCount];
  Replaced backup;
};

// Opens and checks the run's files in their order (the configuration file,
// its records, the list, the index, the backup's name, the same-file check,
// the existing area lists, the room for the files replaced).  Returns the
// first problem found; every file is as it was then, and no temporary file
// is left once `files` is gone.
Problem open_run_files(const RunSettings& settings, RunMode mode,
                       RunFiles* files);

// Opens the list -d names and streams it through the tags the pass will
// look up, which `tags` holds.  A list that is UTF-8 text with a byte of
// 0x80 or above, as lists are often published today, is read a second time
// converted to the board's code page, and *marked then says how many of its
// characters the code page lacks (they became "?"); else it stays as it was.
Problem open_list(platform::Env& env, const RunSettings& settings,
                  WantedTags* tags, long* marked, platform::FileId* id);

// The index and the area lists asked for, built record by record into the
// room RunFiles took for them before the prompt.
struct Derived {
  RunFiles* f;
  void add(const uint8_t* record);
  void clear();
};

// Builds them again from the records as they stand on disk.
bool derive_from_disk(RunFiles* f, Derived* derived, std::string* err);

// Replaces the index, and the area lists asked for, with what `f` holds.
// False when it reported a problem; a file not replaced is left exactly as
// it was.
bool replace_derived_files(RunFiles* f, Writer* writer);

// Leaves the area lists not yet replaced as they were, and says so.
void leave_area_lists(RunFiles* f);
