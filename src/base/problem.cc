#include "base/problem.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

Problem of(Msg msg) {
  Problem p;
  p.msg = msg;
  return p;
}

// A kind about a file, with the reason it gives.
Problem about(Msg msg, std::string name, std::string reason = "") {
  Problem p = of(msg);
  p.name = std::move(name);
  p.reason = std::move(reason);
  return p;
}

// A kind about an option or a field.
Problem about_option(Msg msg, std::string option) {
  Problem p = of(msg);
  p.option = std::move(option);
  return p;
}

}  // namespace

Problem Problem::failure(std::string reason) {
  Problem p = of(Msg::kFailure);
  p.reason = std::move(reason);
  return p;
}

Problem Problem::not_recognized(std::string argument) {
  Problem p = of(Msg::kNotRecognized);
  p.argument = std::move(argument);
  return p;
}

Problem Problem::nothing_done() { return of(Msg::kNothingDone); }

Problem Problem::needs_file_name(std::string option) {
  return about_option(Msg::kNeedsFileName, std::move(option));
}

Problem Problem::given_twice(std::string option, std::string value,
                             std::string other_value) {
  Problem p = about_option(Msg::kGivenTwice, std::move(option));
  p.value = std::move(value);
  p.other_value = std::move(other_value);
  return p;
}

Problem Problem::no_config() { return of(Msg::kNoConfig); }

Problem Problem::listing_refuses(std::string option) {
  return about_option(Msg::kListingRefuses, std::move(option));
}

Problem Problem::force_with_list() { return of(Msg::kForceWithList); }

Problem Problem::force_without_tag() { return of(Msg::kForceWithoutTag); }

Problem Problem::not_utf8(std::string option) {
  return about_option(Msg::kNotUtf8, std::move(option));
}

Problem Problem::lacks_character(std::string option, std::string character) {
  Problem p = about_option(Msg::kLacksCharacter, std::move(option));
  p.character = std::move(character);
  return p;
}

Problem Problem::level_letter(std::string option) {
  return about_option(Msg::kLevelLetter, std::move(option));
}

Problem Problem::flag_letters(std::string option) {
  return about_option(Msg::kFlagLetters, std::move(option));
}

Problem Problem::out_of_range(std::string option, long largest) {
  Problem p = about_option(Msg::kRange, std::move(option));
  p.largest = largest;
  return p;
}

Problem Problem::tag_empty() { return of(Msg::kTagEmpty); }

Problem Problem::tag_too_long(long capacity) {
  Problem p = of(Msg::kTagTooLong);
  p.capacity = capacity;
  return p;
}

Problem Problem::config_not_opened(std::string name, std::string reason) {
  return about(Msg::kConfigNotOpened, std::move(name), std::move(reason));
}

Problem Problem::in_use(std::string name) {
  return about(Msg::kInUse, std::move(name));
}

Problem Problem::in_use_by_program(std::string name, std::string reason) {
  return about(Msg::kInUseByProgram, std::move(name), std::move(reason));
}

Problem Problem::not_area_file(std::string name, long record) {
  Problem p = about(Msg::kNotAreaFile, std::move(name));
  p.record = record;
  return p;
}

Problem Problem::too_many_records(std::string name, uint64_t records) {
  Problem p = about(Msg::kTooManyRecords, std::move(name));
  p.records = records;
  return p;
}

Problem Problem::list_not_opened(std::string name, std::string reason) {
  return about(Msg::kListNotOpened, std::move(name), std::move(reason));
}

Problem Problem::writable_folder(std::string name, std::string who,
                                 bool via_acl, std::string folder,
                                 std::string user) {
  Problem p = about(Msg::kWritableFolder, std::move(name));
  p.who = std::move(who);
  p.via_acl = via_acl;
  p.folder = std::move(folder);
  p.user = std::move(user);
  return p;
}

Problem Problem::root_link(std::string name, std::string user,
                           std::string link) {
  Problem p = about(Msg::kRootLink, std::move(name));
  p.user = std::move(user);
  p.link = std::move(link);
  return p;
}

Problem Problem::link_of_other(std::string name, std::string user) {
  Problem p = about(Msg::kLinkOfOther, std::move(name));
  p.user = std::move(user);
  return p;
}

Problem Problem::link_on_way(std::string name, std::string user,
                             std::string link) {
  Problem p = about(Msg::kLinkOnWay, std::move(name));
  p.user = std::move(user);
  p.link = std::move(link);
  return p;
}

Problem Problem::hard_links(std::string name, uint64_t links, std::string who,
                            bool via_acl) {
  Problem p = about(Msg::kHardLinks, std::move(name));
  p.links = links;
  p.who = std::move(who);
  p.via_acl = via_acl;
  return p;
}

Problem Problem::no_dot(std::string name) {
  return about(Msg::kNoDot, std::move(name));
}

Problem Problem::name_changed(std::string name, std::string meant,
                              std::string dropped) {
  Problem p = about(Msg::kNameChanged, std::move(name));
  p.other_name = std::move(meant);
  p.dropped = std::move(dropped);
  return p;
}

Problem Problem::stream_name(std::string name, std::string meant) {
  Problem p = about(Msg::kStreamName, std::move(name));
  p.other_name = std::move(meant);
  return p;
}

Problem Problem::index_not_opened(std::string name, std::string reason) {
  return about(Msg::kIndexNotOpened, std::move(name), std::move(reason));
}

Problem Problem::index_folder(std::string name, bool exists, std::string folder,
                              std::string reason) {
  Problem p = about(exists ? Msg::kIndexFolder : Msg::kIndexFolderNew,
                    std::move(name), std::move(reason));
  p.folder = std::move(folder);
  return p;
}

Problem Problem::same_file(std::string name, std::string role,
                           std::string other_name, std::string other_role) {
  Problem p = about(Msg::kSameFile, std::move(name));
  p.role = std::move(role);
  p.other_name = std::move(other_name);
  p.other_role = std::move(other_role);
  return p;
}

Problem Problem::not_area_list(std::string name, long line,
                               std::string option) {
  Problem p = about(Msg::kNotAreaList, std::move(name));
  p.line = line;
  p.option = std::move(option);
  return p;
}

Problem Problem::area_list_refused(std::string text) {
  Problem p = about(Msg::kAreaListRefused, "");
  p.reason = std::move(text);
  return p;
}

Problem Problem::area_list_not_written(std::string name, std::string list_noun,
                                       std::string reason) {
  Problem p =
      about(Msg::kAreaListNotWritten, std::move(name), std::move(reason));
  p.list_noun = std::move(list_noun);
  return p;
}

Problem Problem::no_space(std::string name, std::string reason) {
  return about(Msg::kNoSpace, std::move(name), std::move(reason));
}

Problem Problem::space_failed(std::string name, std::string reason) {
  return about(Msg::kSpaceFailed, std::move(name), std::move(reason));
}

Problem Problem::owner_not_kept(std::string name, std::string user,
                                std::string reason) {
  Problem p = about(Msg::kOwnerNotKept, std::move(name), std::move(reason));
  p.user = std::move(user);
  return p;
}

Problem Problem::too_large(std::string name, std::string reason) {
  return about(Msg::kTooLarge, std::move(name), std::move(reason));
}

Problem Problem::would_be_too_large(std::string name, std::string reason) {
  return about(Msg::kWouldBeTooLarge, std::move(name), std::move(reason));
}

Problem Problem::error_reading(std::string name, std::string reason) {
  return about(Msg::kErrorReading, std::move(name), std::move(reason));
}

Problem Problem::error_writing(std::string name, std::string reason) {
  return about(Msg::kErrorWriting, std::move(name), std::move(reason));
}

Problem Problem::tag_not_in_config(std::string tag, std::string name) {
  Problem p = about(Msg::kTagNotInConfig, std::move(name));
  p.tag = std::move(tag);
  return p;
}

Problem Problem::tag_not_in_list(std::string tag, std::string name) {
  Problem p = about(Msg::kTagNotInList, std::move(name));
  p.tag = std::move(tag);
  return p;
}

Problem Problem::area_list_left(std::string list_noun, std::string name) {
  Problem p = about(Msg::kAreaListLeft, std::move(name));
  p.list_noun = std::move(list_noun);
  return p;
}

Problem Problem::changed_at_prompt(std::string name) {
  return about(Msg::kChangedAtPrompt, std::move(name));
}

Problem Problem::area_list_changed(std::string name) {
  return about(Msg::kAreaListChanged, std::move(name));
}

Problem Problem::replaced_during_run(std::string name) {
  return about(Msg::kReplacedDuringRun, std::move(name));
}

Problem Problem::interrupted(std::vector<std::string> list_nouns,
                             std::vector<std::string> backups_written) {
  Problem p = of(Msg::kInterrupted);
  p.list_nouns = std::move(list_nouns);
  p.backups_written = std::move(backups_written);
  return p;
}

Problem Problem::backup_not_rotated(std::string backup, std::string older,
                                    std::string reason) {
  Problem p = of(Msg::kBackupNotRotated);
  p.backup = std::move(backup);
  p.older = std::move(older);
  p.reason = std::move(reason);
  return p;
}

Problem Problem::backup_not_put_back(std::string older, std::string backup,
                                     std::string reason) {
  Problem p = of(Msg::kBackupNotPutBack);
  p.backup = std::move(backup);
  p.older = std::move(older);
  p.reason = std::move(reason);
  return p;
}

Problem Problem::undo_from_numbered(std::string backup, std::string older) {
  Problem p = of(Msg::kUndoFromNumbered);
  p.backup = std::move(backup);
  p.older = std::move(older);
  return p;
}

Problem Problem::undo_takes_only(std::string undo, std::string options) {
  Problem p = of(Msg::kUndoTakesOnly);
  p.argument = std::move(undo);
  p.option = std::move(options);
  return p;
}

Problem Problem::shared_backup(std::string backup, std::string name,
                               std::string other_name) {
  Problem p = about(Msg::kSharedBackup, std::move(name));
  p.backup = std::move(backup);
  p.other_name = std::move(other_name);
  return p;
}

Problem Problem::backups_full(std::string older, std::string name) {
  Problem p = about(Msg::kBackupsFull, std::move(name));
  p.older = std::move(older);
  return p;
}

Problem Problem::backup_folder(std::string name, std::string folder,
                               std::string reason) {
  Problem p = about(Msg::kBackupFolder, std::move(name), std::move(reason));
  p.folder = std::move(folder);
  return p;
}

Problem Problem::no_backup_to_undo(std::string name) {
  return about(Msg::kNoBackupToUndo, std::move(name));
}

Problem Problem::not_a_backup(std::string backup, std::string name) {
  Problem p = about(Msg::kNotABackup, std::move(name));
  p.backup = std::move(backup);
  return p;
}

Problem Problem::beside_link(std::string name, std::string folder) {
  Problem p = about(Msg::kBesideLink, std::move(name));
  p.folder = std::move(folder);
  return p;
}

Problem Problem::earlier_run_unfinished(std::string name,
                                        std::vector<std::string> left_over,
                                        std::vector<int64_t> left_over_times,
                                        std::string backup,
                                        int64_t backup_time) {
  Problem p = about(Msg::kEarlierRunUnfinished, std::move(name));
  p.left_over = std::move(left_over);
  p.left_over_times = std::move(left_over_times);
  p.backup = std::move(backup);
  p.backup_time = backup_time;
  return p;
}

Problem Problem::output_failed(std::string reason) {
  Problem p = of(Msg::kOutputFailed);
  p.reason = std::move(reason);
  return p;
}

Problem Problem::report_lost(std::string reason) {
  Problem p = of(Msg::kReportLost);
  p.reason = std::move(reason);
  return p;
}

Problem Problem::out_of_memory() { return of(Msg::kOutOfMemory); }

namespace {

// The reasons the tool meets, in the words of the GNU C library, so that
// every system's C library gives the same text.  (EAGAIN and EWOULDBLOCK,
// EOPNOTSUPP and ENOTSUP are one number on some systems and two on others.)
struct SystemReason {
  int error;
  const char* text;
};
constexpr SystemReason kSystemReasons[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {EWOULDBLOCK, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {ETXTBSY, "Text file busy"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Illegal seek"},
    {EROFS, "Read-only file system"},
    {EMLINK, "Too many links"},
    {EPIPE, "Broken pipe"},
    {EDEADLK, "Resource deadlock avoided"},
    {ENAMETOOLONG, "File name too long"},
    {ENOLCK, "No locks available"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EOPNOTSUPP, "Operation not supported"},
    {ENOTSUP, "Operation not supported"},
};

}  // namespace

std::string system_reason(int error) {
  for (const SystemReason& r : kSystemReasons) {
    if (r.error == error) {
      return r.text;
    }
  }
  return std::strerror(error);
}
