// The backups a run keeps, the whole life of their files: with -b, of the
// configuration file and of each existing area list given, and with
// --undo, of the configuration file as it is before the undo puts its
// newest backup back.
//
// A file's newest backup is always its .BAK (SYSMSG.BAK).  Before a new one
// is written, the one there is renamed to the next number after the highest
// of the older backups of the run's files (SYSMSG.B03, and SQUISH.B03 beside
// it), never over a file that is there; one that already holds the file's
// bytes stays as it is, and none is written.  All of it is found out and
// checked before the prompt, and done through the writer before the first
// record changes, so that a preview renames and writes nothing.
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
  explicit KeptFile(platform::Env& env)
      : list_file(env), current_backup(env), backup(env) {}

  std::string of;                      // the file's name as typed
  platform::ByteFile* file = nullptr;  // its bytes: the run's configuration
                                       // file, or `own`
  platform::ByteFile list_file;        // an area list, opened for this
  platform::Place list_place;          // from where it was found
  platform::ByteFile current_backup;   // the newest backup there now, if any
  OutputFile backup;                   // the newest backup: SYSMSG.BAK
  bool backup_is_current = false;  // the backup there holds the file's bytes:
                                   // none is written
  bool will_rotate = false;        // the backup there is renamed first, to:
  std::string older_path;          // as shown: SYSMSG.B03
  std::string older_name;          // its name in the backup's folder
  // What has been done after the prompt.
  bool rotated = false;
  bool written = false;
};

struct Backups {
  // The configuration file's first, then the area lists', in their order.
  std::vector<std::unique_ptr<KeptFile>> kept;
  int number = 0;  // the number the older ones take

  // Adds a file to keep a backup of, named `path` as typed, its bytes in
  // `file` (null: in the KeptFile's own file, to be opened).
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
// area list there is) and their backups' places; no two of them one file.
// An undo needs the configuration file's backup.
Problem place_backups(platform::Env& env, const RunSettings& settings,
                      platform::ByteFile& config, const AreaLists& lists,
                      Backups* backups);

// The backups' roles, for the same-file check.
void add_backup_roles(const RunSettings& settings, const Backups& backups,
                      std::vector<FileRole>* roles);

// The files kept and their backups there now: a list kept is opened, each
// backup there is compared with its file, and the older ones are numbered
// (look_at_backups); an older backup's new name must not be that of an
// area list still to be made.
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

// Whether another program's file took a backup's name during the run, in
// the place of the one written: not every file is then as it was.
bool backup_swapped(const Backups& backups);

// The names of the backups written so far, as shown.
std::vector<std::string> written_backups(const Backups& backups);
