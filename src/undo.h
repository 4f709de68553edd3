// An undo (--undo): the configuration file's newest backup, read once
// before the prompt, and its records put back into the file, in place, a
// batch at a time, as a run writes its records: each record that differs
// is written whole, from the first to the last, until the caller says stop
// at a record boundary; then the piece after the last whole record, and
// the file's length.  (The backup itself, and the one the undo keeps of
// the file as it is, are backups.h's.)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "area_lists.h"
#include "backups.h"
#include "base/problem.h"
#include "base/settings.h"
#include "platform/byte_file.h"

class Writer;

// The backup's records, as read before the prompt: how many whole ones it
// holds, and where they are read a batch at a time beside the file's own.
// The backup is the configuration file's newest, or one that --undo names
// (the chosen one), which stays as it is.
struct UndoRecords {
  explicit UndoRecords(platform::Env& env) : chosen(env) {}

  size_t count = 0;
  std::vector<uint8_t> batch;
  // --undo=NAME: the backup chosen, as shown ("SYSMSG.B02"; empty for the
  // newest), where it is, and its bytes.
  std::string chosen_path;
  platform::Place chosen_place;
  platform::ByteFile chosen;
};

// The backup --undo names (settings.undo_from), beside the newest backup
// of the configuration file (`kept`): named whole ("SYSMSG.B02", either
// case, in no other folder) or by its extension alone ("B02", "bak").  A
// name of no backup of the file, or of none there, is refused.  The newest
// named is no choice: the undo is as without a name.
Problem place_chosen_backup(platform::Env& env, const RunSettings& settings,
                            const KeptFile& kept, UndoRecords* undo);

// Opens the backup an undo puts back (the one chosen, else `kept`'s, the
// configuration file's newest), which must be a regular file, and reads it
// once, `batch_size` bytes at a time: each record must be an area record,
// and the area lists take its records instead of the file's.  The newest,
// when there is one, is opened for the comparison with the file
// (look_at_backups, backups.h).
Problem read_undo_records(const RunSettings& settings, KeptFile& kept,
                          size_t batch_size, AreaLists& lists,
                          UndoRecords* undo);

// The files an undo's pass reads and writes, by their names as shown.
struct PutBackFiles {
  platform::ByteFile& config;
  const std::string& config_name;
  platform::ByteFile& backup;
  const std::string& backup_name;
};

// Puts the bytes of the backup back into the configuration file through
// `writer`, reading each a batch at a time into `batch` and `backup_batch`
// (of one size).  `seen` is handed each area that changes back: its record
// now (null when the file holds no such area) and the backup's (null when
// the backup holds none).  `stop` is asked before each record; once it says
// so, the pass ends there, whole records written, and the file keeps its
// length.  Returns what went wrong reading either file or writing the
// configuration file.
Problem put_back_records(
    const PutBackFiles& files, std::vector<uint8_t>& batch,
    std::vector<uint8_t>& backup_batch, Writer* writer,
    const std::function<bool()>& stop,
    const std::function<void(const uint8_t* now, const uint8_t* back)>& seen);
