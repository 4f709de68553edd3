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

#include "base/problem.h"
#include "platform/byte_file.h"

class Writer;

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
