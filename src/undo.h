// The pass of an undo (--undo): the records of the configuration file's
// newest backup put back into the file, in place, a batch at a time, as a
// run writes its records: each record that differs is written whole, from
// the first to the last, until the caller says stop at a record boundary;
// then the piece after the last whole record, and the file's length.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "areas/passes.h"
#include "platform/byte_file.h"

class Writer;

struct PutBackResult {
  PassEnd end = PassEnd::kDone;  // kDone, kStopped, kReadError, kWriteError
  std::string err;               // the system's reason, for an I/O error
  bool in_backup = false;        // the read that failed was the backup's
};

// Puts the bytes of `backup` back into `config` through `writer`, reading
// each a batch at a time into `batch` and `backup_batch` (of one size).
// `seen` is handed each area that changes back: its record now (null when
// the file holds no such area) and the backup's (null when the backup holds
// none).  `stop` is asked before each record.
PutBackResult put_back_records(
    platform::ByteFile& config, std::vector<uint8_t>& batch,
    platform::ByteFile& backup, std::vector<uint8_t>& backup_batch,
    Writer* writer, const std::function<bool()>& stop,
    const std::function<void(const uint8_t* now, const uint8_t* back)>& seen);
