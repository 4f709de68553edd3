// The names of the files made beside the configuration file: its index and
// its backup.
#pragma once

#include <string>

// The index's name for the configuration file's as typed: the file name's
// extension, from its last ".", becomes ".IDX", or ".idx" when the
// extension as typed holds a lower-case letter and no upper-case one.  A dot
// in a folder name does not count.  False when the file name has no dot.
bool derive_index_path(const std::string& config_path, std::string* index_path);

// The backup's name, made the same way with ".BAK"; a name without a dot
// gets ".BAK" appended.
std::string derive_backup_path(const std::string& config_path);
