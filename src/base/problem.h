// A reason for stopping or a problem to report, as a value: the phases
// return it and the report (src/report.cc) turns it into its message, from
// the fields its kind fills in: each kind's text is one row of the
// report's table of messages, in the order of Msg.  Each kind is made by its
// own constructor, which names what it takes.
//
// A step that knows only that something refused it (a system call, a limit
// of its own) returns a failure(), which holds the reason alone; its
// caller, who knows the file and what the run does with it, makes the
// problem of that role from the reason:
//   if (Problem p = file.sync()) return Problem::error_writing(path, p.reason);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class Msg {
  kNone,
  kFailure,  // a reason alone, for the caller to give its role
  // The command line.
  kNotRecognized,
  kNothingDone,
  kNeedsFileName,
  kGivenTwice,
  kNoConfig,
  kListingRefuses,
  kForceWithList,
  kForceWithoutTag,
  kNotUtf8,
  kLacksCharacter,
  kLevelLetter,
  kFlagLetters,
  kRange,
  kTagEmpty,
  kTagTooLong,
  kUndoTakesOnly,
  // The files, before anything changes.
  kConfigNotOpened,
  kInUse,
  kInUseByProgram,
  kNotAreaFile,
  kTooManyRecords,
  kListNotOpened,
  kWritableFolder,
  kRootLink,
  kLinkOfOther,
  kLinkOnWay,
  kHardLinks,
  kNoDot,
  kNameChanged,
  kStreamName,
  kIndexNotOpened,
  kIndexFolder,
  kIndexFolderNew,
  kSameFile,
  kNotAreaList,
  kAreaListRefused,
  kAreaListNotWritten,
  kNoSpace,
  kSpaceFailed,
  kOwnerNotKept,
  kTooLarge,
  kWouldBeTooLarge,
  kErrorReading,
  kErrorWriting,
  kSharedBackup,
  kBackupsFull,
  kBackupFolder,
  kNoBackupToUndo,
  kUndoFromNumbered,
  kNotABackup,
  kBesideLink,
  kEarlierRunUnfinished,
  // The run.
  kChangedAtPrompt,
  kTagNotInConfig,
  kTagNotInList,
  kAreaListLeft,
  kAreaListChanged,
  kReplacedDuringRun,
  kBackupNotRotated,
  kBackupNotPutBack,
  kInterrupted,
  kOutputFailed,
  kReportLost,
  kOutOfMemory,
};

struct Problem {
  Msg msg = Msg::kNone;
  std::string reason;  // why a step failed: the system's reason, mostly
  // What else the kind is about; a kind fills in only the fields it names.
  struct Fields {
    std::string name;         // a file, as typed or as derived from a name
    std::string argument;     // a command-line argument
    std::string option;       // an option's or field's name: "Search tag (-a)"
    std::string value;        // an option's first value, as given
    std::string other_value;  // and the second, different one
    std::string character;    // a character the board's code page lacks
    std::string tag;          // the search tag
    std::string role;         // the file's role: "-c", "index"
    std::string other_name;   // another file of the run
    std::string other_role;   // and its role
    std::string folder;       // a folder on the file's way
    std::string who;          // who else can write it: "user bbs", "group fido"
    bool via_acl = false;     // they write through an access control list
    std::string user;         // a link's user, or the user to run as instead
    std::string link;         // a link on the file's way
    std::string list_noun;    // a kind of area list: "Squish area list"
    std::string backup;       // a file's backup: "SYSMSG.BAK"
    std::string older;        // an older backup, by its number: "SYSMSG.B03"
    std::string dropped;   // what the system drops of a name: "dot", "blanks"
    long largest = 0;      // the largest value a field takes
    long capacity = 0;     // the most characters a text holds
    long record = 0;       // a record of the file, from 1
    long line = 0;         // a line of the file, from 1
    uint64_t records = 0;  // how many whole records a file holds
    uint64_t links = 0;    // how many names (hard links) a file has
    // The backups a run wrote, as shown, in their order.
    std::vector<std::string> backups_written;
    // The temporary files a killed run left, as shown, and when each was
    // last written (seconds since 1970, UTC); and when `backup` was.
    std::vector<std::string> left_over;
    std::vector<int64_t> left_over_times;
    int64_t backup_time = 0;
    // The area lists a run writes, each by its format's noun ("Squish list").
    std::vector<std::string> list_nouns;

    bool operator==(const Fields&) const = default;
  };
  // Held apart, and made only for a kind that names some: no problem, or a
  // failure, is as cheap to make and to drop as its reason, which lets
  // every step that runs once a record return one.
  std::unique_ptr<Fields> fields;

  Problem() = default;
  Problem(const Problem& other);
  Problem& operator=(const Problem& other);
  Problem(Problem&&) noexcept = default;
  Problem& operator=(Problem&&) noexcept = default;
  ~Problem() = default;

  explicit operator bool() const { return msg != Msg::kNone; }

  // The fields the kind names, as read: none filled in where it names none.
  const Fields& about() const;
  // The fields, made on first use, for a kind that names some.
  Fields& fill();

  static Problem failure(std::string reason);

  // The command line.
  static Problem not_recognized(std::string argument);
  static Problem nothing_done();
  static Problem needs_file_name(std::string option);
  static Problem given_twice(std::string option, std::string value,
                             std::string other_value);
  static Problem no_config();
  // `option` as given: "-u", "--name".
  static Problem listing_refuses(std::string option);
  static Problem force_with_list();
  static Problem force_without_tag();
  static Problem not_utf8(std::string option);
  static Problem lacks_character(std::string option, std::string character);
  static Problem level_letter(std::string option);
  static Problem flag_letters(std::string option);
  static Problem out_of_range(std::string option, long largest);
  static Problem tag_empty();
  static Problem tag_too_long(long capacity);
  // --undo (`undo`, as given: "--undo", "--undo=B02") beside an option
  // other than those it takes, which `options` lists: "-c, -s and -n".
  static Problem undo_takes_only(std::string undo, std::string options);

  // The files, before anything changes.
  static Problem config_not_opened(std::string name, std::string reason);
  static Problem in_use(std::string name);
  // Another program holds the file open, where the system locks by opening
  // (Windows): a step that meets it gives it with the system's reason and
  // no name, and the caller names the file.
  static Problem in_use_by_program(std::string name, std::string reason);
  static Problem not_area_file(std::string name, long record);
  // A file of more whole records than a board has areas.
  static Problem too_many_records(std::string name, uint64_t records);
  static Problem list_not_opened(std::string name, std::string reason);
  // `user` is empty when there is no one user to run as instead.
  static Problem writable_folder(std::string name, std::string who,
                                 bool via_acl, std::string folder,
                                 std::string user);
  static Problem root_link(std::string name, std::string user,
                           std::string link);
  static Problem link_of_other(std::string name, std::string user);
  static Problem link_on_way(std::string name, std::string user,
                             std::string link);
  // A file of `links` names in a folder that `who` can write.
  static Problem hard_links(std::string name, uint64_t links, std::string who,
                            bool via_acl);
  static Problem no_dot(std::string name);
  // A name the system would change before opening it (Windows): `meant` is
  // the name it would open, `dropped` what it drops ("dot", "dots",
  // "blank", "blanks", "dots and blanks"); and a name that holds a stream
  // of the file `meant`.
  static Problem name_changed(std::string name, std::string meant,
                              std::string dropped);
  static Problem stream_name(std::string name, std::string meant);
  static Problem index_not_opened(std::string name, std::string reason);
  // The folder of the index takes no new file: one there is not
  // replaced, or none there is not created (`exists` tells which).
  static Problem index_folder(std::string name, bool exists, std::string folder,
                              std::string reason);
  static Problem same_file(std::string name, std::string role,
                           std::string other_name, std::string other_role);
  // `option` is the list's: "-s".
  static Problem not_area_list(std::string name, long line, std::string option);
  // An area-list format's own refusal, its sentence made by the format.
  static Problem area_list_refused(std::string text);
  static Problem area_list_not_written(std::string name, std::string list_noun,
                                       std::string reason);
  // The space for a file could not be had before the prompt: no space, some
  // other reason, the file (or the one it would be) beyond the file-size
  // limit.
  static Problem no_space(std::string name, std::string reason);
  static Problem space_failed(std::string name, std::string reason);
  static Problem too_large(std::string name, std::string reason);
  // A privileged run could not give the file that replaces `name` its
  // owner `user` (and its group).  A step that meets it gives it without the
  // name, and the caller names the file.
  static Problem owner_not_kept(std::string name, std::string user,
                                std::string reason);
  static Problem would_be_too_large(std::string name, std::string reason);
  static Problem error_reading(std::string name, std::string reason);
  static Problem error_writing(std::string name, std::string reason);
  // The files `name` and `other_name` would both be kept in `backup`.
  static Problem shared_backup(std::string backup, std::string name,
                               std::string other_name);
  // An older backup has to be renamed, and `older` of the file `name`
  // holds the last number.
  static Problem backups_full(std::string older, std::string name);
  // The folder of the file `name`'s backup could not be read for the
  // numbers of its older backups.
  static Problem backup_folder(std::string name, std::string folder,
                               std::string reason);
  static Problem no_backup_to_undo(std::string name);
  // --undo=NAME naming no backup of the configuration file `name`, or one
  // in another folder.
  static Problem not_a_backup(std::string backup, std::string name);
  // A file named after the configuration file's name as typed, beside the
  // link that leads to it (`name`), which the run does not use: the files
  // derived go beside the file the link leads to, in `folder`.
  static Problem beside_link(std::string name, std::string folder);
  // A run on `name` that was killed: the temporary files it left, and the
  // newest backup there (`backup`, "" for none).
  static Problem earlier_run_unfinished(std::string name,
                                        std::vector<std::string> left_over,
                                        std::vector<int64_t> left_over_times,
                                        std::string backup,
                                        int64_t backup_time);

  // The run.
  static Problem tag_not_in_config(std::string tag, std::string name);
  static Problem tag_not_in_list(std::string tag, std::string name);
  // The configuration file is not as its records were read: another
  // program wrote it, or put another in its place, while the run waited at
  // its prompt.
  static Problem changed_at_prompt(std::string name);
  static Problem area_list_left(std::string list_noun, std::string name);
  // A list another program changed between its reading and its
  // replacement.
  static Problem area_list_changed(std::string name);
  // The name `name` was to hold the file the run wrote, and holds another:
  // another program put its own in the temporary file's place.  A step that
  // meets it gives it without the name, and the caller names the file.
  static Problem replaced_during_run(std::string name);
  // With the backups the run wrote, as shown.
  static Problem interrupted(std::vector<std::string> list_nouns,
                             std::vector<std::string> backups_written = {});
  // A backup could not be renamed to its number, or (after something else
  // failed) back from it.
  static Problem backup_not_rotated(std::string backup, std::string older,
                                    std::string reason);
  static Problem backup_not_put_back(std::string older, std::string backup,
                                     std::string reason);
  // A note, not a refusal: an undo finds no .BAK (`backup`) and puts back
  // the newest numbered backup (`older`).
  static Problem undo_from_numbered(std::string backup, std::string older);
  // Standard output failed (`reason`): in a look, which changes nothing,
  // or in a run that changes files, which went on to its end.
  static Problem output_failed(std::string reason);
  static Problem report_lost(std::string reason);
  static Problem out_of_memory();
};

// The system's reason for an errno value, as every message gives it: "No
// space left on device".
std::string system_reason(int error);
