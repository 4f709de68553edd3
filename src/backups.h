// The backups a run keeps, the whole life of their files: with -b, of the
// configuration file and of each existing area list given, and with
// --undo, of the configuration file as it is before the undo puts its
// newest backup (or the one --undo names) back, and of each area list that
// has a backup of the same number.
//
// A file's newest backup is its .BAK (SYSMSG.BAK), or where there is none
// the highest number.  Before a new one takes the .BAK, the one there is
// renamed to the next number after the highest of the older backups of the
// run's files (SYSMSG.B03, and SQUISH.B03 beside it), never over a file
// that is there; one that already holds the file's bytes stays as it is,
// and none is written.  All of it is found out and checked before the
// prompt, and done through the writer before the first record changes, so
// that a preview renames and writes nothing.
//
// So that no kill hides a backup, every new backup is written whole and
// synced under its temporary name before any rename.  An undo keeps the
// backup it puts back the newest until its records are back: that backup
// waits under the number above all others (`parking`), the file as it was
// is kept under the number below it, and only once the records are back
// does the file as it was take the .BAK and the backup put back the lower
// number.  A numbered one put back beside a .BAK (one --undo names) waits
// so too, and the .BAK takes the next number after the highest once it
// waits, before the copy takes the lower number.  A kill at any point so
// leaves a state from which the next undo puts back the backup the killed
// one was putting back, with the file as it was kept; killed before its
// first rename, an undo has changed nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "area_lists.h"
#include "base/problem.h"
#include "base/settings.h"
#include "free_space.h"
#include "named_file.h"
#include "output_file.h"
#include "platform/byte_file.h"
#include "platform/env.h"

class Writer;

// A file the run keeps a backup of.
struct KeptFile {
  explicit KeptFile(platform::Env& env) : current_backup(env), backup(env) {}

  std::string of;  // the file's name as found (found_path, named_file.h)
  platform::ByteFile* file = nullptr;  // its bytes: the run's configuration
                                       // file; null for an area list, whose
  std::string_view list_bytes;         // bytes the list read whole, and
  size_t list = 0;                     // which of the run's lists it is
  platform::Place list_place;          // from where it was found
  platform::ByteFile current_backup;   // the newest backup there now, if any
  OutputFile backup;                   // the newest backup: SYSMSG.BAK
  bool backup_is_current = false;  // the backup there holds the file's bytes:
                                   // none is written
  bool will_rotate = false;        // the backup there is renamed first, to:
  std::string older_path;          // as shown: SYSMSG.B03
  std::string older_name;          // its name in the backup's folder
  // With --undo, the backup put back: the one --undo names (`chosen`), else
  // the .BAK, or where there is none the highest number; source_numbered
  // when it has a number.  As found and as shown.
  platform::Place source;
  std::string source_path;
  bool source_numbered = false;
  bool chosen = false;
  // With --undo of a numbered backup beside a .BAK: the .BAK takes the next
  // number after the highest first, as a -b run's does, and is shown so.
  std::string newest_older_path;
  std::string newest_older_name;
  // Where it waits while its records are put back, and its name there.
  std::string parking_path;
  std::string parking_name;
  // What has been done after the prompt.
  bool rotated = false;   // with --undo: the backup put back is parked
  bool written = false;   // with --undo: the file as it was is kept, under
                          // older_name until named
  bool named = false;     // with --undo: that copy took the .BAK
  bool unparked = false;  // with --undo: the backup put back took older_name
  bool newest_moved = false;  // with --undo: the .BAK took newest_older_name

  // The backup there now, that a new one would follow: with --undo, the one
  // put back.
  const platform::Place& present() const {
    return source_path.empty() ? backup.place : source;
  }
  const std::string& present_path() const {
    return source_path.empty() ? backup.path : source_path;
  }
};

// An area list given to an undo that has no backup of the same run as the
// one put back: it is updated from the records put back as it is.
struct ListWithoutBackup {
  std::string list_path;
  std::string backup_path;  // the name looked for
};

struct Backups {
  // The configuration file's first, then the area lists', in their order.
  std::vector<std::unique_ptr<KeptFile>> kept;
  int number = 0;  // the number the older ones take
  // With --undo, the area lists that have none to put back.
  std::vector<ListWithoutBackup> lists_without_backup;

  // Adds a file to keep a backup of, named `path` as found, its bytes in
  // `file` (null: an area list's, taken from the list once it is read).
  KeptFile* keep(platform::Env& env, const std::string& path,
                 platform::ByteFile* file);
  bool will_rotate() const;
};

// Two files of the run whose backups would be one file.  `same` tells
// whether two backups are one file, however they are named.
Problem check_shared_backups(
    const Backups& backups,
    const std::function<bool(const KeptFile&, const KeptFile&)>& same);

// Before the prompt, once the area lists are placed: the files to keep
// (the configuration file, `config`, with -b and --undo, and with -b each
// area list there is) and their backups' places, beside each file as found
// (`config_found` for the configuration file); no two of them one file.
// An undo needs the backup it puts back (the one --undo names, else the
// newest), and keeps each area list that has a backup of the same run
// (undo_list_backups).
Problem place_backups(platform::Env& env, const RunSettings& settings,
                      platform::ByteFile& config,
                      const std::string& config_found, AreaLists& lists,
                      Backups* backups);

// For an undo that puts back the configuration file's backup numbered
// `number` (0: its .BAK), the backup of each area list there of the same
// number (SQUISH.BAK beside SYSMSG.BAK, SQUISH.B02 beside SYSMSG.B02): a
// list that has one is kept, and updated from that backup's lines rather
// than its own; one that has none is named in lists_without_backup.
Problem undo_list_backups(platform::Env& env, int number, AreaLists& lists,
                          Backups* backups);

// The backups' roles, for the same-file check.
void add_backup_roles(const RunSettings& settings, const Backups& backups,
                      std::vector<FileRole>* roles);

// The files kept and their backups there now: a list kept takes the bytes
// its list read (the file is never opened again, so that it can be held
// alone until its rename), each backup there is compared with its file, and the
// older ones are numbered (look_at_backups); an older backup's new name must
// not be that of an area list still to be made.
Problem look_at_kept(platform::Env& env, const RunSettings& settings,
                     const AreaLists& lists, Backups* backups);

// Each new backup's temporary file and its space, with its file's mode and
// owner.
Problem make_backup_space(bool run, platform::Env& env, SpaceClaims* claims,
                          Backups* backups);

// Looks at the backups there now, once each has been placed: a backup
// that exists is opened (with `first_open`, the first file's is open
// already), must be a regular file, and is compared with its file (one
// that cannot be read counts as another), and the older backups beside
// each are numbered.  Refuses when an older one would need a number after
// the last.
Problem look_at_backups(platform::Env& env, Backups* backups, bool first_open);

// After the prompt, before any record changes: for each file in turn, the
// backup there is renamed to its number, and the new one written whole in
// its place.  When any step fails, what was done is undone, so that every
// file is as it was, and the problem returned (with a second one, in
// *left, when even that failed).
Problem keep_backups(platform::Env& env, Backups* backups,
                     std::vector<uint8_t>& buffer, Writer* writer,
                     Problem* left);

// An undo's part before any record changes: the file as it is copied whole
// and synced, the backup put back parked above every number, and the copy
// given the number below.  When any step fails, what was done is undone,
// so that every file is as it was (*left, as for keep_backups()).
Problem keep_for_undo(platform::Env& env, Backups* backups,
                      std::vector<uint8_t>& buffer, Writer* writer,
                      Problem* left);

// An undo's part once its records are back and synced: the copy of the
// file as it was takes the .BAK, and the backup put back the number below
// it.
Problem name_undo_backups(platform::Env& env, Backups* backups, Writer* writer);

// Whether another program's file took a backup's name during the run, in
// the place of the one written: not every file is then as it was.
bool backup_swapped(const Backups& backups);

// Once a run has put its files in place: the temporary files a killed run
// left beside each backup go, and, in a run that keeps none, beside the
// configuration file's .BAK (a killed -b run's copy of the whole file),
// the file found as `config_found`.
void remove_backup_left_overs(platform::Env& env,
                              const std::string& config_found,
                              const Backups& backups);
// The newest backup of the file found as `of` (found_path, named_file.h):
// its .BAK, else the one of the highest number beside it.  False when it
// has none, or none can be told.
bool newest_backup(platform::Env& env, const std::string& of, std::string* path,
                   int64_t* modified);

// The names of the backups written so far, as shown.
std::vector<std::string> written_backups(const Backups& backups);
