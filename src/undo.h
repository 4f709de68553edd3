// An undo (--undo): the backup it puts back (the one --undo names, else the
// configuration file's newest), read once before the prompt, and its
// records put back into the file, in place, a batch at a time, as a run
// writes its records: each record that differs is written whole, from the
// first to the last, until the caller says stop at a record boundary; then
// the piece after the last whole record, and the file's length.  (The
// backup itself, and the one the undo keeps of the file as it is, are
// backups.h's.)
#pragma once

#include <cstdint>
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
struct UndoRecords {
  size_t count = 0;
  std::vector<uint8_t> batch;
};

// Opens the backup an undo puts back (`kept`'s source: the one --undo
// names, else the configuration file's newest), which must be a regular
// file, and reads it once, `batch_size` bytes at a time: each record must
// be an area record, and the area lists take its records instead of the
// file's.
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

// What an undo's pass tells as it goes, and asks.
class PutBackSink {
 public:
  virtual ~PutBackSink() = default;
  // Asked before each record: true once the pass is to end there.
  virtual bool stop() = 0;
  // An area that changes back: its record now (null when the file holds no
  // such area) and the backup's (null when the backup holds none).
  virtual void seen(const uint8_t* now, const uint8_t* back) = 0;
};

// Puts the bytes of the backup back into the configuration file through
// `writer`, reading each a batch at a time into `batch` and `backup_batch`
// (of one size).  The sink is handed each area that changes back, and asked
// before each record whether to stop; once it says so, the pass ends
// there, whole records written, and the file keeps its length.  Returns
// what went wrong reading either file or writing the configuration file.
Problem put_back_records(const PutBackFiles& files, std::vector<uint8_t>& batch,
                         std::vector<uint8_t>& backup_batch, Writer* writer,
                         PutBackSink* sink);
