/*
 * Builds the problem values that the phases hand back and puts system errors into words. The small
 * helpers at the top set the kind and the fields many kinds share, and the named constructors
 * below start from one of them and add the rest through fill(), which creates the Fields object
 * the first time it is called. The reason lies outside Fields, so a problem with nothing but a
 * reason needs no such object. Readers use about(), which works whether or not Fields exists. The
 * last function looks an errno value up in a fixed table and asks the C library when the table has
 * no row for it.
 */
#include "base/problem.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Leaves the reason empty and fields null, so a kind built from this alone allocates no Fields.
Problem of(Msg msg) {
  Problem p;
  p.msg = msg;
  return p;
}

// A kind about a file, with the reason it gives.
Problem about_file(Msg msg, std::string name, std::string reason = "") {
  // Since fill() runs even for an empty name, every problem made here has a Fields object.
  // Constructors that add more fields write into that same object. The reason stays empty for the
  // kinds that pass none.
  Problem p = of(msg);
  p.fill().name = std::move(name);
  p.reason = std::move(reason);
  return p;
}

// A kind about an option or a field.
Problem about_option(Msg msg, std::string option) {
  // The option goes into Fields, not into the reason, which stays empty for the kinds made this
  // way.
  Problem p = of(msg);
  p.fill().option = std::move(option);
  return p;
}

}  // namespace

// Written out because a unique_ptr cannot be copied. The copy gets a Fields object of its own, so
// filling one problem later leaves the other as it was; a null pointer stays null and nothing is
// allocated.
Problem::Problem(const Problem& other)
    : msg(other.msg),
      reason(other.reason),
      fields(other.fields ? std::make_unique<Fields>(*other.fields) : nullptr) {
}

Problem& Problem::operator=(const Problem& other) {
  // Assigning a problem to itself changes nothing, and the test saves a needless copy of its
  // Fields.
  if (this != &other) {
    msg = other.msg;
    reason = other.reason;
    // Assigning from a problem without fields resets the pointer, so that no fields of the earlier
    // kind linger under the new one.
    fields = other.fields ? std::make_unique<Fields>(*other.fields) : nullptr;
  }
  return *this;
}

// Gives a reference in both cases, so callers need no null test. A moved-from problem also lands
// on the empty object: the move copies msg but takes the pointer away.
const Problem::Fields& Problem::about() const {
  // One shared, constant object, built on the first call and kept until the program ends. A
  // reference to it does not follow a later fill(), which creates a separate object; call about()
  // again after filling.
  static const Fields kNone;
  return fields ? *fields : kNone;
}

// Later calls return the object the first one made, which is why the constructors can call this
// once per field without losing what a helper stored. The reference holds until the problem is
// destroyed or assigned over.
Problem::Fields& Problem::fill() {
  if (!fields) {
    fields = std::make_unique<Fields>();
  }
  return *fields;
}

// Sets the reason without touching fill(), so fields stays null and about() shows empty values.
Problem Problem::failure(std::string reason) {
  Problem p = of(Msg::kFailure);
  p.reason = std::move(reason);
  return p;
}

Problem Problem::not_recognized(std::string argument) {
  Problem p = of(Msg::kNotRecognized);
  p.fill().argument = std::move(argument);
  return p;
}

Problem Problem::nothing_done() { return of(Msg::kNothingDone); }

Problem Problem::needs_file_name(std::string option) {
  return about_option(Msg::kNeedsFileName, std::move(option));
}

// The order of the two values matters: the first given goes to value, the second to other_value.
// Both are plain strings, so the compiler does not notice a swap.
Problem Problem::given_twice(std::string option, std::string value,
                             std::string other_value) {
  Problem p = about_option(Msg::kGivenTwice, std::move(option));
  p.fill().value = std::move(value);
  p.fill().other_value = std::move(other_value);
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
  p.fill().character = std::move(character);
  return p;
}

Problem Problem::level_letter(std::string option) {
  return about_option(Msg::kLevelLetter, std::move(option));
}

Problem Problem::flag_letters(std::string option) {
  return about_option(Msg::kFlagLetters, std::move(option));
}

// Just the upper bound is carried. For example, out_of_range("Maximum age (-e)", 32767) stores
// that name in option and 32767 in largest.
Problem Problem::out_of_range(std::string option, long largest) {
  Problem p = about_option(Msg::kRange, std::move(option));
  p.fill().largest = largest;
  return p;
}

Problem Problem::tag_empty() { return of(Msg::kTagEmpty); }

// Carries the limit but not the tag itself.
Problem Problem::tag_too_long(long capacity) {
  Problem p = of(Msg::kTagTooLong);
  p.fill().capacity = capacity;
  return p;
}

Problem Problem::config_not_opened(std::string name, std::string reason) {
  return about_file(Msg::kConfigNotOpened, std::move(name), std::move(reason));
}

Problem Problem::in_use(std::string name) {
  return about_file(Msg::kInUse, std::move(name));
}

Problem Problem::in_use_by_program(std::string name, std::string reason) {
  return about_file(Msg::kInUseByProgram, std::move(name), std::move(reason));
}

// Records count from 1, so the default 0 in this field means that no record was named.
Problem Problem::not_area_file(std::string name, long record) {
  Problem p = about_file(Msg::kNotAreaFile, std::move(name));
  p.fill().record = record;
  return p;
}

Problem Problem::too_many_records(std::string name, uint64_t records) {
  Problem p = about_file(Msg::kTooManyRecords, std::move(name));
  p.fill().records = records;
  return p;
}

Problem Problem::list_not_opened(std::string name, std::string reason) {
  return about_file(Msg::kListNotOpened, std::move(name), std::move(reason));
}

// An empty user is stored as it comes; the message has to allow for it.
Problem Problem::writable_folder(std::string name, std::string who,
                                 bool via_acl, std::string folder,
                                 std::string user) {
  Problem p = about_file(Msg::kWritableFolder, std::move(name));
  p.fill().who = std::move(who);
  p.fill().via_acl = via_acl;
  p.fill().folder = std::move(folder);
  p.fill().user = std::move(user);
  return p;
}

Problem Problem::root_link(std::string name, std::string user,
                           std::string link) {
  Problem p = about_file(Msg::kRootLink, std::move(name));
  p.fill().user = std::move(user);
  p.fill().link = std::move(link);
  return p;
}

Problem Problem::link_of_other(std::string name, std::string user) {
  Problem p = about_file(Msg::kLinkOfOther, std::move(name));
  p.fill().user = std::move(user);
  return p;
}

// Fills the same fields as root_link(); the two differ in msg alone, so code that handles them
// must look at the kind.
Problem Problem::link_on_way(std::string name, std::string user,
                             std::string link) {
  Problem p = about_file(Msg::kLinkOnWay, std::move(name));
  p.fill().user = std::move(user);
  p.fill().link = std::move(link);
  return p;
}

Problem Problem::hard_links(std::string name, uint64_t links, std::string who,
                            bool via_acl) {
  Problem p = about_file(Msg::kHardLinks, std::move(name));
  p.fill().links = links;
  p.fill().who = std::move(who);
  p.fill().via_acl = via_acl;
  return p;
}

Problem Problem::no_dot(std::string name) {
  return about_file(Msg::kNoDot, std::move(name));
}

// The name the system would open goes into other_name, the field that same_file() uses for a
// second file. With "AREAS." as name, "AREAS" as meant and "dot" as dropped, the fields are name
// "AREAS.", other_name "AREAS" and dropped "dot".
Problem Problem::name_changed(std::string name, std::string meant,
                              std::string dropped) {
  Problem p = about_file(Msg::kNameChanged, std::move(name));
  p.fill().other_name = std::move(meant);
  p.fill().dropped = std::move(dropped);
  return p;
}

Problem Problem::stream_name(std::string name, std::string meant) {
  Problem p = about_file(Msg::kStreamName, std::move(name));
  p.fill().other_name = std::move(meant);
  return p;
}

Problem Problem::index_not_opened(std::string name, std::string reason) {
  return about_file(Msg::kIndexNotOpened, std::move(name), std::move(reason));
}

Problem Problem::index_folder(std::string name, bool exists, std::string folder,
                              std::string reason) {
  // The flag is not stored: it survives as the choice of kind. With exists false the result is
  // kIndexFolderNew, with the same fields filled.
  Problem p = about_file(exists ? Msg::kIndexFolder : Msg::kIndexFolderNew,
                         std::move(name), std::move(reason));
  p.fill().folder = std::move(folder);
  return p;
}

// Each name must stay with its own role: name with role, other_name with other_role. All four are
// strings, so a mix-up compiles.
Problem Problem::same_file(std::string name, std::string role,
                           std::string other_name, std::string other_role) {
  Problem p = about_file(Msg::kSameFile, std::move(name));
  p.fill().role = std::move(role);
  p.fill().other_name = std::move(other_name);
  p.fill().other_role = std::move(other_role);
  return p;
}

Problem Problem::not_area_list(std::string name, long line,
                               std::string option) {
  Problem p = about_file(Msg::kNotAreaList, std::move(name));
  p.fill().line = line;
  p.fill().option = std::move(option);
  return p;
}

Problem Problem::area_list_refused(std::string text) {
  // The name is left empty because the finished sentence, held in reason, says everything.
  Problem p = about_file(Msg::kAreaListRefused, "");
  p.reason = std::move(text);
  return p;
}

Problem Problem::area_list_not_written(std::string name, std::string list_noun,
                                       std::string reason) {
  Problem p =
      about_file(Msg::kAreaListNotWritten, std::move(name), std::move(reason));
  p.fill().list_noun = std::move(list_noun);
  return p;
}

Problem Problem::no_space(std::string name, std::string reason) {
  return about_file(Msg::kNoSpace, std::move(name), std::move(reason));
}

Problem Problem::space_failed(std::string name, std::string reason) {
  return about_file(Msg::kSpaceFailed, std::move(name), std::move(reason));
}

Problem Problem::owner_not_kept(std::string name, std::string user,
                                std::string reason) {
  Problem p =
      about_file(Msg::kOwnerNotKept, std::move(name), std::move(reason));
  p.fill().user = std::move(user);
  return p;
}

Problem Problem::too_large(std::string name, std::string reason) {
  return about_file(Msg::kTooLarge, std::move(name), std::move(reason));
}

Problem Problem::would_be_too_large(std::string name, std::string reason) {
  return about_file(Msg::kWouldBeTooLarge, std::move(name), std::move(reason));
}

Problem Problem::error_reading(std::string name, std::string reason) {
  return about_file(Msg::kErrorReading, std::move(name), std::move(reason));
}

Problem Problem::error_writing(std::string name, std::string reason) {
  return about_file(Msg::kErrorWriting, std::move(name), std::move(reason));
}

// Takes the tag before the file name, the reverse of the constructors that begin with the name.
Problem Problem::tag_not_in_config(std::string tag, std::string name) {
  Problem p = about_file(Msg::kTagNotInConfig, std::move(name));
  p.fill().tag = std::move(tag);
  return p;
}

Problem Problem::tag_not_in_list(std::string tag, std::string name) {
  Problem p = about_file(Msg::kTagNotInList, std::move(name));
  p.fill().tag = std::move(tag);
  return p;
}

Problem Problem::area_list_left(std::string list_noun, std::string name) {
  Problem p = about_file(Msg::kAreaListLeft, std::move(name));
  p.fill().list_noun = std::move(list_noun);
  return p;
}

Problem Problem::changed_at_prompt(std::string name) {
  return about_file(Msg::kChangedAtPrompt, std::move(name));
}

Problem Problem::area_list_changed(std::string name) {
  return about_file(Msg::kAreaListChanged, std::move(name));
}

Problem Problem::replaced_during_run(std::string name) {
  return about_file(Msg::kReplacedDuringRun, std::move(name));
}

// Both lists are moved in with their order kept. Without a second argument backups_written is
// empty, which is also how a run that wrote no backup looks.
Problem Problem::interrupted(std::vector<std::string> list_nouns,
                             std::vector<std::string> backups_written) {
  Problem p = of(Msg::kInterrupted);
  p.fill().list_nouns = std::move(list_nouns);
  p.fill().backups_written = std::move(backups_written);
  return p;
}

// Takes the backup first and the older name second; backup_not_put_back() takes them the other way
// round. The fields mean the same in both: backup might be "SYSMSG.BAK" and older "SYSMSG.B03".
Problem Problem::backup_not_rotated(std::string backup, std::string older,
                                    std::string reason) {
  Problem p = of(Msg::kBackupNotRotated);
  p.fill().backup = std::move(backup);
  p.fill().older = std::move(older);
  p.reason = std::move(reason);
  return p;
}

Problem Problem::backup_not_put_back(std::string older, std::string backup,
                                     std::string reason) {
  Problem p = of(Msg::kBackupNotPutBack);
  p.fill().backup = std::move(backup);
  p.fill().older = std::move(older);
  p.reason = std::move(reason);
  return p;
}

// Although it is a note, it tests true like any problem whose msg is not kNone, so a caller must
// not take that test alone as a reason to stop.
Problem Problem::undo_from_numbered(std::string backup, std::string older) {
  Problem p = of(Msg::kUndoFromNumbered);
  p.fill().backup = std::move(backup);
  p.fill().older = std::move(older);
  return p;
}

// Reuses two general fields: argument holds the undo option as given, and option holds the whole
// list of permitted options as one text.
Problem Problem::undo_takes_only(std::string undo, std::string options) {
  Problem p = of(Msg::kUndoTakesOnly);
  p.fill().argument = std::move(undo);
  p.fill().option = std::move(options);
  return p;
}

Problem Problem::shared_backup(std::string backup, std::string name,
                               std::string other_name) {
  Problem p = about_file(Msg::kSharedBackup, std::move(name));
  p.fill().backup = std::move(backup);
  p.fill().other_name = std::move(other_name);
  return p;
}

Problem Problem::backups_full(std::string older, std::string name) {
  Problem p = about_file(Msg::kBackupsFull, std::move(name));
  p.fill().older = std::move(older);
  return p;
}

Problem Problem::backup_folder(std::string name, std::string folder,
                               std::string reason) {
  Problem p =
      about_file(Msg::kBackupFolder, std::move(name), std::move(reason));
  p.fill().folder = std::move(folder);
  return p;
}

Problem Problem::no_backup_to_undo(std::string name) {
  return about_file(Msg::kNoBackupToUndo, std::move(name));
}

Problem Problem::not_a_backup(std::string backup, std::string name) {
  Problem p = about_file(Msg::kNotABackup, std::move(name));
  p.fill().backup = std::move(backup);
  return p;
}

Problem Problem::beside_link(std::string name, std::string folder) {
  Problem p = about_file(Msg::kBesideLink, std::move(name));
  p.fill().folder = std::move(folder);
  return p;
}

// Entry i of left_over_times belongs to entry i of left_over. Both are stored as given, so the
// caller must pass them in the same order and of equal length.
Problem Problem::earlier_run_unfinished(std::string name,
                                        std::vector<std::string> left_over,
                                        std::vector<int64_t> left_over_times,
                                        std::string backup,
                                        int64_t backup_time) {
  Problem p = about_file(Msg::kEarlierRunUnfinished, std::move(name));
  p.fill().left_over = std::move(left_over);
  p.fill().left_over_times = std::move(left_over_times);
  p.fill().backup = std::move(backup);
  p.fill().backup_time = backup_time;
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

// Needs no heap memory: the strings are empty and no Fields is made, so it can be built when an
// allocation has just failed.
Problem Problem::out_of_memory() { return of(Msg::kOutOfMemory); }

namespace {

// The reasons the tool meets, in the words of the GNU C library, so that
// every system's C library gives the same text.  (EAGAIN and EWOULDBLOCK,
// EOPNOTSUPP and ENOTSUP are one number on some systems and two on others.)
struct SystemReason {
  // An errno value, written through its macro because the numbers differ between systems.
  int error;
  const char* text;
};
// Two rows may hold the same number, as EAGAIN and EWOULDBLOCK do on some systems. The search then
// stops at the first, and since both rows carry the same text the result is the same. A switch
// would not compile with such duplicate cases.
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
  // Reached for numbers without a row, 0 among them; here the wording is the system's own and can
  // differ from one to another. The text is copied into the returned string at once, because a
  // later strerror call may overwrite its buffer.
  return std::strerror(error);
}
