// The names of the files made beside the configuration file: its index and
// its backups.
#pragma once

#include <string>
#include <string_view>

// The index's name for the configuration file's as typed: the file name's
// extension, from its last ".", becomes ".IDX", or ".idx" when the
// extension as typed holds a lower-case letter and no upper-case one.  A dot
// in a folder name does not count.  False when the file name has no dot.
bool derive_index_path(const std::string& config_path, std::string* index_path);

// The backup's name, made the same way with ".BAK"; a name without a dot
// gets ".BAK" appended.  It works for any file a run keeps a backup of.
std::string derive_backup_path(const std::string& config_path);

// The numbers an older backup takes, from the first to the last.
constexpr int kFirstBackupNumber = 1;
constexpr int kLastBackupNumber = 99;

// An older backup's name, made the same way with ".B" and its number in two
// digits: SYSMSG.B03, or sysmsg.b03 beside sysmsg.dat.
std::string derive_numbered_backup_path(const std::string& config_path,
                                        int number);

// The number of the older backup of `config_path` that `name`, a name in
// the backup's folder, is (SYSMSG.B03 and sysmsg.b03 are both 3), or 0 when
// it is none.
int numbered_backup_number(const std::string& config_path,
                           std::string_view name);
