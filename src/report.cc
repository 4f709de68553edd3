#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/access_level.h"
#include "base/code_page.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/version.h"
#include "cli/summary.h"
#include "cli/usage.h"
#include "desclist/wanted_tags.h"
#include "export/area_list.h"
#include "export/listing.h"
#include "platform/console.h"
#include "record/coding.h"

namespace report {
namespace {

// printf into a string of any length. The arguments are C varargs: a std::string must go in as
// c_str(), and each type must match its conversion, so a %ld needs a long. A formatting error
// gives "".
std::string format(const char* form, ...) {
  va_list args;
  va_start(args, form);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, form, args);
  va_end(args);
  if (n < 0) {
    return "";
  }
  // vsnprintf() returns the length without the NUL, so up to 511 characters fit `small`. A text of
  // 512 was cut there and is formatted again below.
  if (size_t(n) < sizeof small) {
    return std::string(small, size_t(n));
  }
  // One byte more than the text, for the NUL that vsnprintf() writes; the resize below takes it
  // off again.
  std::string text(size_t(n) + 1, '\0');
  // The first call used up the argument list, so it has to be started afresh.
  va_start(args, form);
  std::vsnprintf(text.data(), text.size(), form, args);
  va_end(args);
  text.resize(size_t(n));
  return text;
}

void say(std::string_view text) { platform::write_out(text); }

// Flushes standard output first, so that on a shared terminal or log the message comes after the
// text said before it.
void diagnostic(std::string_view text) {
  platform::flush_out();
  platform::write_err(text);
}

// Names joined as a list: "SYSMSG.BAK, SQUISH.BAK".
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

// The level letters, as the level message lists them: "T D L ... H".
std::string level_letters() {
  std::string letters;
  for (const AccessLevel& level : kAccessLevels) {
    letters += letters.empty() ? "" : " ";
    letters += level.letter;
  }
  return letters;
}

// Joins the letters as a sentence would: three letters X, Y, Z give "X, Y and Z". The first
// position is tested before the last, so a single letter gets no " and ".
std::string flag_letters() {
  std::string text;
  for (size_t i = 0; i < kFlagCount; ++i) {
    text += i == 0 ? "" : i + 1 == kFlagCount ? " and " : ", ";
    text += kFlagBits[i].letter;
  }
  return text;
}

// The fields of a problem a message's text names, as {name}, beside its
// {reason}: every field that holds a text or a number, so that each text
// passes the control rule (shown_fields) before any message is made of it.
struct TextField {
  const char* key;
  std::string Problem::Fields::*text;
  long Problem::Fields::*number;
};
constexpr TextField kTextFields[] = {
    {"name", &Problem::Fields::name, nullptr},
    {"argument", &Problem::Fields::argument, nullptr},
    {"option", &Problem::Fields::option, nullptr},
    {"value", &Problem::Fields::value, nullptr},
    {"other_value", &Problem::Fields::other_value, nullptr},
    {"character", &Problem::Fields::character, nullptr},
    {"tag", &Problem::Fields::tag, nullptr},
    {"role", &Problem::Fields::role, nullptr},
    {"other_name", &Problem::Fields::other_name, nullptr},
    {"other_role", &Problem::Fields::other_role, nullptr},
    {"folder", &Problem::Fields::folder, nullptr},
    {"who", &Problem::Fields::who, nullptr},
    {"user", &Problem::Fields::user, nullptr},
    {"link", &Problem::Fields::link, nullptr},
    {"list_noun", &Problem::Fields::list_noun, nullptr},
    {"backup", &Problem::Fields::backup, nullptr},
    {"older", &Problem::Fields::older, nullptr},
    {"dropped", &Problem::Fields::dropped, nullptr},
    {"largest", nullptr, &Problem::Fields::largest},
    {"capacity", nullptr, &Problem::Fields::capacity},
    {"record", nullptr, &Problem::Fields::record},
    {"line", nullptr, &Problem::Fields::line},
};

// `text` with each {field} replaced by the problem's field of that name:
// {reason}, or one of the fields its kind names.
std::string filled(std::string_view text, const Problem& p) {
  const Problem::Fields& about = p.about();
  std::string out;
  while (!text.empty()) {
    size_t open = text.find('{');
    size_t close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
      out += text;
      break;
    }
    out += text.substr(0, open);
    std::string_view key = text.substr(open + 1, close - open - 1);
    if (key == "reason") {
      out += p.reason;
    }
    for (const TextField& f : kTextFields) {
      if (key == f.key) {
        out += f.text ? about.*f.text : std::to_string(about.*f.number);
      }
    }
    text.remove_prefix(close + 1);
  }
  return out;
}

// The messages whose text needs more than the problem's fields.

// How another can write a folder, beyond its permission bits.
const char* acl_words(const Problem& p) {
  return p.about().via_acl ? " through an access control list" : "";
}

std::string too_many_records_text(const Problem& p) {
  return filled("\n{name} holds ", p) + std::to_string(p.about().records) +
         " records; a LORA board has at most " + std::to_string(kMostAreas) +
         " areas.\n";
}

std::string hard_links_text(const Problem& p) {
  return filled("\n{name} has ", p) + std::to_string(p.about().links) +
         filled(" hard links in a folder that {who} can write", p) +
         acl_words(p) + "; Korvane does not write through them.\n";
}

std::string level_letter_text(const Problem& p) {
  return filled("\n{option} must be one of ", p) + level_letters() + "\n";
}

std::string flag_letters_text(const Problem& p) {
  return filled("\n{option} take only the letters ", p) + flag_letters() + "\n";
}

// What Windows drops of a name, in the count's grammar.
std::string name_changed_text(const Problem& p) {
  bool one = p.about().dropped == "dot" || p.about().dropped == "blank";
  return filled("\n{name} names {other_name} on Windows (", p) +
         (one ? "a " : "") + filled("trailing {dropped} ", p) +
         (one ? "is" : "are") + " dropped); name the file without " +
         (one ? "it" : "them") + ".\n";
}

// Whom to run as instead: the link's user, a user of the group that can
// write the folder, or the board's own.
std::string writable_folder_text(const Problem& p) {
  std::string as = !p.about().user.empty()
                       ? "that user (runuser -u " + p.about().user
                   : p.about().who.rfind("group ", 0) == 0
                       ? std::string("a user of that group (runuser -u USER")
                       : std::string("the board's own user (runuser -u USER");
  return filled("\n{name} is in a folder that {who} can write", p) +
         acl_words(p) +
         filled(" ({folder}); a run as root does not work there: run it as ",
                p) +
         as + " -- korvane ...).\n";
}

// The files the run wrote for the records, "the index and the Squish
// list", and the backups it wrote: "Backup written: SYSMSG.BAK.", "Backups
// written: ...".
std::string interrupted_text(const Problem& p) {
  const std::vector<std::string>& written = p.about().backups_written;
  std::string backups = written.empty() ? ""
                        : written.size() > 1
                            ? " Backups written: " + joined(written) + "."
                            : " Backup written: " + joined(written) + ".";
  std::vector<std::string> files = {"the index"};
  for (const std::string& noun : p.about().list_nouns) {
    files.push_back("the " + noun);
  }
  return "\nInterrupted: " + listed(files) +
         (files.size() == 1 ? " describes" : " describe") +
         " the records as they now stand." + backups + "\n";
}

// A file's time of last writing, in local time: "2027-01-04 04:02".
std::string local_time(int64_t seconds) {
  std::time_t t = std::time_t(seconds);
  std::tm* local = std::localtime(&t);
  char text[32];
  if (!local ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local) == 0) {
    return "?";
  }
  return text;
}

// What a killed run left: "it left SYSMSG.IDX.korvane-7KaSfe (2027-01-04
// 04:02); ... The newest backup is SYSMSG.BAK (2027-01-04 04:01)."
std::string earlier_run_text(const Problem& p) {
  std::vector<std::string> left;
  for (size_t k = 0; k < p.about().left_over.size(); ++k) {
    left.push_back(p.about().left_over[k] + " (" +
                   local_time(p.about().left_over_times[k]) + ")");
  }
  std::string text = "\nAn earlier run on " + p.about().name +
                     " did not finish: it left " + joined(left) +
                     "; its changes may be partly made.";
  if (!p.about().backup.empty()) {
    text += " The newest backup is " + p.about().backup + " (" +
            local_time(p.about().backup_time) + ").";
  }
  return text + "\n";
}

// A kind of problem and its message: a text whose {field}s are the
// problem's fields, or a function where a list, a plural or an optional
// part needs one.
struct MessageRow {
  Msg msg;
  const char* text;
  std::string (*make)(const Problem& p) = nullptr;
};

// One row per kind, in the order Msg declares them.
constexpr MessageRow kMessages[] = {
    {Msg::kNone, ""},
    // A failure's caller gives it the message of its role; on its own it
    // is told as it is.
    {Msg::kFailure, "\n{reason}\n"},
    {Msg::kNotRecognized, "\n?? {argument} not recognized\n"},
    {Msg::kNothingDone, "\nNothing done: an argument was not recognized.\n"},
    {Msg::kNeedsFileName, "\n{option} needs a file name.\n"},
    {Msg::kGivenTwice,
     "\n{option} is given twice: {value} and {other_value}.\n"},
    {Msg::kNoConfig, "\nNo config file named (-c).\n"},
    {Msg::kListingRefuses,
     "\nThe listing (-l) changes nothing and cannot be given {option}.\n"},
    {Msg::kForceWithList,
     "\nUnable to force a description (-u) and read a descriptions file "
     "(-d)\n"},
    {Msg::kForceWithoutTag,
     "\nUnable to force a description (-u) without an area tag (-a)\n"},
    {Msg::kNotUtf8, "\n{option} is not UTF-8 text\n"},
    {Msg::kLacksCharacter,
     "\n{option} holds a character code page 437 lacks: {character}\n"},
    {Msg::kLevelLetter, nullptr, level_letter_text},
    {Msg::kFlagLetters, nullptr, flag_letters_text},
    {Msg::kRange, "\n{option} must be from 0 to {largest}\n"},
    {Msg::kTagEmpty, "\nSearch tag (-a) is empty\n"},
    {Msg::kTagTooLong,
     "\nSearch tag (-a) is longer than {capacity} characters\n"},
    {Msg::kUndoTakesOnly, "\n{argument} takes only {option}.\n"},
    {Msg::kConfigNotOpened,
     "\nUnable to open {name} LORA message areas configuration file "
     "({reason}).\n"},
    {Msg::kInUse, "\n{name} is in use by another run.\n"},
    {Msg::kInUseByProgram, "\n{name} is in use by another run or program.\n"},
    {Msg::kNotAreaFile,
     "\n{name} is not a LORA message areas configuration file (record "
     "{record}).\n"},
    {Msg::kTooManyRecords, nullptr, too_many_records_text},
    {Msg::kListNotOpened,
     "\nUnable to open {name} descriptions file ({reason}).\n"},
    {Msg::kWritableFolder, nullptr, writable_folder_text},
    {Msg::kRootLink,
     "\n{name} is reached through a link of user {user} ({link}); a run as "
     "root does not work there: run it as that user (runuser -u {user} -- "
     "korvane ...).\n"},
    {Msg::kLinkOfOther,
     "\n{name} is a link of user {user}; Korvane follows only links of its "
     "own user or of root.\n"},
    {Msg::kLinkOnWay,
     "\n{name} is reached through a link of user {user} ({link}); Korvane "
     "follows only links of its own user or of root.\n"},
    {Msg::kHardLinks, nullptr, hard_links_text},
    {Msg::kNoDot, "\nUnable to open {name}. Please notify author.\n"},
    {Msg::kNameChanged, nullptr, name_changed_text},
    {Msg::kStreamName,
     "\n{name} names a stream of {other_name} on Windows (a colon after the "
     "drive begins a stream's name); name the file without it.\n"},
    {Msg::kIndexNotOpened, "\nUnable to open {name} index file ({reason}).\n"},
    {Msg::kIndexFolder,
     "\nUnable to replace {name} index file (folder {folder}: {reason}).\n"},
    {Msg::kIndexFolderNew,
     "\nUnable to create {name} index file (folder {folder}: {reason}).\n"},
    {Msg::kSameFile,
     "\n{name} ({role}) and {other_name} ({other_role}) are the same file.\n"},
    {Msg::kNotAreaList,
     "\n{name} holds more than area lines and comments (line {line}); "
     "{option} takes only those.\n"},
    {Msg::kAreaListRefused, "\n{reason}\n"},
    {Msg::kAreaListNotWritten,
     "\nUnable to write {name} {list_noun} ({reason}).\n"},
    {Msg::kNoSpace,
     "\nNot enough room to write {name} ({reason}); nothing was changed.\n"},
    {Msg::kSpaceFailed,
     "\nUnable to make room for {name} ({reason}); nothing was changed.\n"},
    {Msg::kOwnerNotKept,
     "\n{name} cannot keep its owner {user} ({reason}); nothing was "
     "changed.\n"},
    {Msg::kTooLarge,
     "\n{name} is larger than the file-size limit allows ({reason}); nothing "
     "was changed.\n"},
    {Msg::kWouldBeTooLarge,
     "\n{name} would be larger than the file-size limit allows ({reason}); "
     "nothing was changed.\n"},
    {Msg::kErrorReading, "\nError reading {name}: {reason}\n"},
    {Msg::kErrorWriting, "\nError writing {name}: {reason}\n"},
    {Msg::kSharedBackup,
     "\n{backup} would be the backup of both {name} and {other_name}.\n"},
    {Msg::kBackupsFull,
     "\n{older} exists: move the numbered backups of {name} elsewhere "
     "first.\n"},
    {Msg::kBackupFolder,
     "\nUnable to look for the older backups of {name} (folder {folder}: "
     "{reason}).\n"},
    {Msg::kNoBackupToUndo, "\nNo backup of {name} to undo from.\n"},
    {Msg::kUndoFromNumbered,
     "\n{backup} is missing; {older}, the newest backup, is put back.\n"},
    {Msg::kNotABackup, "\n{backup} is not a backup of {name}.\n"},
    {Msg::kBesideLink,
     "\n{name} is beside the link, not the board's file; Korvane uses "
     "{folder}\n"},
    {Msg::kEarlierRunUnfinished, nullptr, earlier_run_text},
    {Msg::kChangedAtPrompt,
     "\n{name} changed while the run waited at its prompt; nothing was "
     "changed: run it again.\n"},
    {Msg::kTagNotInConfig,
     "\nUnable to locate tag {tag} in config file {name}\n"},
    {Msg::kTagNotInList,
     "\nUnable to locate tag {tag} in descriptions file {name}\n"},
    {Msg::kAreaListLeft, "\n{list_noun} {name} left as it was.\n"},
    {Msg::kAreaListChanged,
     "\n{name} changed during the run; it was left as it was: run Korvane "
     "again.\n"},
    {Msg::kReplacedDuringRun,
     "\n{name} was replaced by another program during the run; run Korvane "
     "again to rebuild it.\n"},
    {Msg::kBackupNotRotated,
     "\nUnable to rename {backup} to {older} ({reason}).\n"},
    {Msg::kBackupNotPutBack,
     "\nUnable to rename {older} back to {backup} ({reason}).\n"},
    {Msg::kInterrupted, nullptr, interrupted_text},
    {Msg::kOutputFailed, "\nUnable to write to standard output ({reason}).\n"},
    {Msg::kReportLost,
     "\nThe report could not be written to standard output ({reason}); the "
     "run completed.\n"},
    {Msg::kOutOfMemory, "\nOut of memory: the run could not go on.\n"},
};

// Every kind has its row, at its place.
constexpr bool every_kind_has_its_row() {
  for (size_t i = 0; i < std::size(kMessages); ++i) {
    if (size_t(kMessages[i].msg) != i) {
      return false;
    }
  }
  return std::size(kMessages) == size_t(Msg::kOutOfMemory) + 1;
}
static_assert(every_kind_has_its_row(),
              "kMessages needs one row per kind of Problem, in Msg's order");

std::string message(const Problem& p) {
  const MessageRow& row = kMessages[size_t(p.msg)];
  return row.make ? row.make(p) : filled(row.text, p);
}

// Writes `text` as for_console() makes it at `out`, which has room for
// three bytes for each of its bytes; returns the end of what it wrote.
char* put_for_console(std::string_view text, bool utf8, char* out) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    // A stretch of printable ASCII goes as it is, in one copy.
    const char* plain = at;
    while (at < end && (unsigned char)*at >= 0x20 &&
           (unsigned char)*at < 0x7F) {
      ++at;
    }
    std::memcpy(out, plain, size_t(at - plain));
    out += at - plain;
    if (at == end) {
      break;
    }
    char c = *at++;
    unsigned char byte = (unsigned char)c;
    if (byte == '\t') {
      *out++ = ' ';
    } else if (byte < 0x20 || byte == 0x7F) {
      *out++ = '?';
    } else if (utf8) {
      out += put_cp437_high_as_utf8(byte, out);
    } else {
      // An 8-bit terminal takes 0x80 to 0x9F for controls too.
      *out++ = byte <= 0x9F ? '?' : c;
    }
  }
  return out;
}

// The progress line, made in one buffer: a carriage return or nothing, the
// tag in 33 characters, the arrow, the description in at most 40 and the
// mark, each character of the board's text at most three bytes of UTF-8.
struct ProgressLine {
  char bytes[1 + 33 * 3 + 4 + 40 * 3 + 8];
  char* end = bytes;

  void put(std::string_view text) {
    std::memcpy(end, text.data(), text.size());
    end += text.size();
  }
  // `text` for the console, cut or padded to `width` characters.
  void put_fitted(std::string_view text, size_t width, bool utf8) {
    std::string_view kept = text.substr(0, width);
    end = put_for_console(kept, utf8, end);
    std::memset(end, ' ', width - kept.size());
    end += width - kept.size();
  }
  std::string_view text() const { return {bytes, size_t(end - bytes)}; }
};

// An area as the preview and the count name it: "HOLYSMOKE (area 4)".
std::string area_heading(const uint8_t* record) {
  // Takes the raw bytes of a whole record. A blank tag becomes "(no tag)", so the heading still
  // names the area by its number.
  std::string tag = for_console(decode_text(record, kTag));
  return (tag.empty() ? "(no tag)" : tag) + " (area " +
         signed_text(record, kAreaNumber) + ")";
}

// "1 entry", "9 entries"; "1 record", "35 records".
std::string entries(unsigned long long count) {
  return format("%llu %s", count, count == 1 ? "entry" : "entries");
}
std::string records(unsigned long long count) {
  return format("%llu %s", count, count == 1 ? "record" : "records");
}

// How an index differs from the records' entries: "3 of 9 entries differ",
// or "it holds 40 entries for 35 records".
std::string index_difference(const IndexComparison& c) {
  if (c.held == c.wanted && c.trailing == 0) {
    return format("%llu of %s differ", (unsigned long long)c.differing,
                  entries(c.wanted).c_str());
  }
  std::string piece = c.trailing == 0 ? ""
                                      : format(" and %llu byte%s",
                                               (unsigned long long)c.trailing,
                                               c.trailing == 1 ? "" : "s");
  return "it holds " + entries(c.held) + piece + " for " + records(c.wanted);
}

// The backups a run writes, the older ones it renames (in the preview, as
// what would be), and those that stay as they are.
struct BackupNames {
  std::vector<std::string> written, older, already;
  explicit BackupNames(const Backups& b) {
    for (const auto& k : b.kept) {
      (k->backup_is_current ? already : written)
          .push_back(name_for_console(k->backup.path));
      if (k->will_rotate) {
        older.push_back(name_for_console(k->older_path));
      }
    }
  }
  // " (the older one becomes SYSMSG.B03)", or "" when none is renamed.
  std::string older_text(bool would) const {
    if (older.empty()) {
      return "";
    }
    return std::string(older.size() == 1 ? " (the older one "
                                         : " (the older ones ") +
           (would               ? "would become "
            : older.size() == 1 ? "becomes "
                                : "become ") +
           joined(older) + ")";
  }
};

// "SYSMSG.BAK, SQUISH.BAK (the older ones become SYSMSG.B03, SQUISH.B03)";
// a backup that stays follows "(already as the file is)".
std::string backups_text(const Backups& b) {
  // The present-tense form, shown before the question. The "; " comes in only when written backups
  // stand before those that stay.
  BackupNames names(b);
  std::string text = joined(names.written) + names.older_text(false);
  if (!names.already.empty()) {
    text += std::string(text.empty() ? "" : "; ") + joined(names.already) +
            (names.already.size() == 1 ? " (already as the file is)"
                                       : " (already as the files are)");
  }
  return text;
}

// What an undo does with the backups, in parentheses after the backup put
// back, the file's part (`file_becomes`, "the file as it is now becomes ")
// last: "(kept as SYSMSG.B03; ...)", for the highest number "(it stays
// SYSMSG.B02; ...)", and for one --undo names, which stays as it is, what
// the .BAK does: "(SYSMSG.BAK kept as SYSMSG.B03; ...)".
std::string undo_kept_text(const KeptFile& k, const std::string& file_becomes) {
  std::string text = "(";
  if (!k.chosen) {
    text += (k.source_numbered ? "it stays " : "kept as ") +
            name_for_console(k.older_path) + "; ";
  }
  if (!k.newest_older_path.empty()) {
    text += name_for_console(k.backup.path) + " kept as " +
            name_for_console(k.newest_older_path) + "; ";
  }
  return text + file_becomes + name_for_console(k.backup.path) + ")";
}

// What an undo does with the backup it puts back, in parentheses.
std::string undo_text(const KeptFile& k, bool would) {
  if (k.backup_is_current) {
    return would ? "(it is already as the file is: nothing would change)"
                 : "(it is already as the file is: nothing changes)";
  }
  return undo_kept_text(k, std::string("the file as it is now ") +
                               (would ? "would become " : "becomes "));
}

// What an undo does with an area list's backup of the same run, in the
// summary (`tense` null) and in the count: "SQUISH.BAK put back into
// SQUISH.CFG, updated from the records (kept as SQUISH.B03; the list as it
// is now becomes SQUISH.BAK)".
std::string list_undo_text(const KeptFile& k, const Tense* tense) {
  const char* put = !tense                  ? " put back into "
                    : *tense == Tense::kDid ? " was put back into "
                                            : " would be put back into ";
  std::string text = name_for_console(k.present_path()) + put +
                     name_for_console(k.of) + ", updated from the records";
  if (k.backup_is_current) {
    return text + " (it is already as the list is)";
  }
  const char* becomes = !tense ? "the list as it is now becomes "
                        : *tense == Tense::kDid
                            ? "the list as it was became "
                            : "the list as it is now would become ";
  return text + " " + undo_kept_text(k, becomes);
}

// "1 area", "35 areas".
std::string areas(size_t count) {
  return format("%zu area%s", count, count == 1 ? "" : "s");
}

// An area's fields that would change, one line each, under its heading; ""
// when no owned field would.
std::string change_text(const uint8_t* before, const uint8_t* after) {
  // field_changes() decides what counts as a change; the heading uses the record after it, so a
  // preview shows the tag the area would have.
  std::vector<FieldChange> changes = field_changes(before, after);
  if (changes.empty()) {
    return "";
  }
  std::string text = "\n" + area_heading(after) + "\n";
  for (const FieldChange& c : changes) {
    text += std::string("  ") + c.field + ": " + for_console(c.before) +
            " -> " + for_console(c.after) + "\n";
  }
  return text;
}

// The count's sentence of the backups, as a preview says it ("Backup
// SYSMSG.BAK would be written.", "Backups would be written: SYSMSG.BAK,
// SQUISH.BAK (the older ones would become SYSMSG.B03, SQUISH.B03).") or a
// run, and of those that stay.
std::string backups_sentence(const Backups& b, bool did) {
  BackupNames names(b);
  std::string text;
  if (names.written.size() == 1) {
    // One name goes before the verb, several go after a colon, so the two cases are built apart.
    // The full stop and line break are added below, after the renamed ones.
    text = "Backup " + names.written[0] +
           (did ? " was written" : " would be written");
  } else if (!names.written.empty()) {
    text = std::string(did ? "Backups were written: "
                           : "Backups would be written: ") +
           joined(names.written);
  }
  if (!text.empty()) {
    std::string older = names.older_text(!did);
    // older_text() has no past tense. Once the run is over, its words are replaced here, unless no
    // backup was renamed and the text is empty.
    if (did && !older.empty()) {
      older = names.older.size() == 1
                  ? " (the older one became " + joined(names.older) + ")"
                  : " (the older ones became " + joined(names.older) + ")";
    }
    text += older + ".\n";
  }
  std::string verb = did ? " was not written" : " would not be written";
  if (names.already.size() == 1) {
    text += "Backup " + names.already[0] + verb +
            ": it is already as the file is.\n";
  } else if (!names.already.empty()) {
    text += "Backups " + joined(names.already) +
            (did ? " were not written" : " would not be written") +
            ": they are already as their files are.\n";
  }
  return text;
}

// The count's sentence of an undo.
std::string undo_sentence(const KeptFile& k, bool did, bool stopped) {
  std::string backup = name_for_console(k.present_path());
  if (!did) {
    return backup + " would be put back " + undo_text(k, true) + ".\n";
  }
  if (k.backup_is_current) {
    return backup + " was put back (it is already as the file is: " +
           "nothing changed).\n";
  }
  return backup + (stopped ? " was put back only in part " : " was put back ") +
         undo_kept_text(k, "the file as it was became ") + ".\n";
}

// The problem with every text it holds (names, typed values, reasons) as
// the console may show it: the one place a message's fields pass the
// control rule, whatever its kind.
Problem shown_fields(Problem p) {
  p.reason = name_for_console(p.reason);
  if (!p.fields) {
    return p;
  }
  Problem::Fields& about = *p.fields;
  for (const TextField& f : kTextFields) {
    if (f.text) {
      about.*f.text = name_for_console(about.*f.text);
    }
  }
  for (std::string& written : about.backups_written) {
    written = name_for_console(written);
  }
  for (std::string& left : about.left_over) {
    left = name_for_console(left);
  }
  return p;
}

}  // namespace

void problem(const Problem& p) { diagnostic(message(shown_fields(p))); }

// Shows the usage in two parts. With `pause`, a key is awaited between them; which key it was
// makes no difference, as the answer is not looked at.
void usage(bool pause) {
  say(kUsage);
  if (pause) {
    platform::ask(kUsagePause, "", false);
  }
  say(kUsageExamples);
  platform::flush_out();
}

void version() { say(format("korvane %s\n", kVersion)); }

void summary(const RunSettings& s, const std::string& config_found) {
  platform::show_dialogue(summary_text(s, name_for_console, config_found),
                          true);
}

void backups_line(const Backups& b) {
  platform::show_dialogue("\n      Backup (-b): " + backups_text(b), true);
}

void undo_line(const RunSettings& s, const Backups& b, size_t areas_now,
               size_t areas_back) {
  const KeptFile& k = *b.kept[0];
  std::string backup = name_for_console(k.present_path());
  std::string text =
      "\n    Undo (--undo): " + backup + " put back " + undo_text(k, false);
  if (areas_now != areas_back) {
    text += "\n    Undo (--undo): " + backup + " holds " + areas(areas_back) +
            ", " + name_for_console(s.config_path) + " " +
            std::to_string(areas_now) +
            ": areas added or removed since are lost";
  }
  for (size_t i = 1; i < b.kept.size(); ++i) {
    text += "\n    Undo (--undo): " + list_undo_text(*b.kept[i], nullptr);
  }
  for (const ListWithoutBackup& list : b.lists_without_backup) {
    text += "\n    Undo (--undo): " + name_for_console(list.list_path) +
            " updated from the records put back (no " +
            name_for_console(list.backup_path) + " to put back)";
  }
  platform::show_dialogue(text, true);
}

// Only y or Y goes on. An interrupt returns false without a word here; any other key, or a
// negative result such as no answer, is told as aborted.
bool confirm() {
  int key = platform::ask("\n\nOkay to continue? ", "Okay to continue? ", true);
  if (key == platform::kInterrupted) {
    return false;
  }
  platform::show_dialogue("\n", false);
  if (key < 0 || (key != 'y' && key != 'Y')) {
    say("\nOperation aborted.\n");
    platform::flush_out();
    return false;
  }
  return true;
}

void list_converted(const std::string& path, long marked) {
  say(
      format("\n%s is UTF-8 text; descriptions are converted to code page "
             "437 (%ld characters as ?).\n",
             name_for_console(path).c_str(), marked));
}

std::string for_console(std::string_view text) {
  std::string line(text.size() * 3, '\0');
  char* end = put_for_console(text, platform::speaks_utf8(), line.data());
  line.resize(size_t(end - line.data()));
  return line;
}

std::string name_for_console(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool utf8_console = platform::speaks_utf8();
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = bytes[i];
    size_t size = 1;
    bool control = byte < 0x20 || byte == 0x7F;
    if (byte >= 0x80 && !utf8_console) {
      control = byte <= 0x9F;
    } else if (byte >= 0x80) {
      size = utf8::sequence_size(bytes + i, text.size() - i);
      if (size == 0) {
        size = 1;
        control = true;
      } else {
        uint32_t c = utf8::code_point(bytes + i, size);
        control = c >= 0x80 && c <= 0x9F;
      }
    }
    if (byte == '\t') {
      kept += ' ';
    } else if (control) {
      kept += '?';
    } else {
      kept.append(text.substr(i, size));
    }
    i += size;
  }
  return kept;
}

void progress_start() { say("\n"); }

void progress_area(std::string_view tag) {
  if (platform::out_is_terminal()) {
    ProgressLine line;
    line.put("\r");
    line.put_fitted(tag, 33, platform::speaks_utf8());
    say(line.text());
    platform::flush_out();
  }
}

void progress_found(std::string_view tag, std::string_view description,
                    bool kept) {
  // Redirected, only the areas that got a description show, a line each,
  // with no carriage return.  A description kept out is cut shorter, so
  // that its mark stays within 80 columns.
  bool terminal = platform::out_is_terminal();
  bool utf8 = platform::speaks_utf8();
  ProgressLine line;
  if (!terminal) {
    line.put_fitted(tag, 33, utf8);
  }
  line.put(" <- ");
  line.put_fitted(description, kept ? 33 : 40, utf8);
  line.put(kept ? " (kept)\n" : "\n");
  say(line.text());
  if (terminal) {
    platform::flush_out();
  }
}

void writing_index(const AreaLists& lists) {
  if (platform::out_is_terminal()) {
    say("\r" + std::string(79, ' '));
  }
  say("\nWriting Index. . .");
  for (const auto& list : lists) {
    say(format(" (& writing %s). . .",
               name_for_console(list->output.path).c_str()));
  }
  platform::flush_out();
}

void done() { say(" Done.\n"); }

void preview_notice() { say("\n\nPreview: nothing will be written.\n"); }

// Prints an area's changes and tells whether there were any, so that the caller can count the
// areas. An unchanged area prints nothing.
bool preview_change(const uint8_t* before, const uint8_t* after) {
  std::string text = change_text(before, after);
  if (text.empty()) {
    return false;
  }
  say(text);
  return true;
}

// One area of an undo's preview. A null `now` means the area would come back, a null `back` that
// it would go. At least one must be given, as the heading is read from it.
void preview_change_back(const uint8_t* now, const uint8_t* back) {
  if (!now) {
    say("\n" + area_heading(back) +
        "\n  comes back: the file holds no such area now\n");
    return;
  }
  if (!back) {
    say("\n" + area_heading(now) + "\n  goes: the backup holds no such area\n");
    return;
  }
  std::string text = change_text(now, back);
  if (others_differ(now, back)) {
    // The named fields may all agree while other bytes differ. change_text() then gave "", so the
    // heading is added here before the note.
    text = (text.empty() ? "\n" + area_heading(back) + "\n" : text) +
           "  other fields: as the backup holds them\n";
  }
  // When nothing differs, the text is empty and nothing shows.
  say(text);
}

void area_list_notes(const AreaList& list) {
  for (const std::string& note : list.made.notes) {
    diagnostic("\n" + note + "\n");
  }
}

void shared_tags(const ListAreas& areas) {
  for (const std::string& text : areas.shared_tags(for_console)) {
    diagnostic("\n" + text + "\n");
  }
}

std::string area_list_sentence(const AreaList& list, bool would) {
  const AreaListMade& update = list.made;
  std::string head = std::string(list.format.option.preview_noun) + " " +
                     name_for_console(list.output.path);
  if (!list.existed()) {
    return head + (would ? " would hold " : " holds ") +
           list.format.describe(update.bytes) + ".";
  }
  if (list.already) {
    return head +
           (would ? ": every line would already be" : ": every line already") +
           " as the records say.";
  }
  // "5 lines updated in place (2 with words kept), 2 added, ...": the first
  // figure names the lines, and in the preview says "would be".
  const AreaListCounts& c = update.counts;
  std::string parts;
  // `what` after the figure; the preview's first figure says "would be"
  // before it, or in its place the verb `would` gives ("would already be").
  auto part = [&](long n, const std::string& what, const char* would_verb) {
    if (n == 0) {
      return;
    }
    bool first = parts.empty();
    parts += (first ? ": " : ", ") + std::to_string(n);
    if (first) {
      parts += n == 1 ? " line" : " lines";
      if (would) {
        parts += " ";
        parts += would_verb;
      }
    }
    parts += " " + what;
  };
  part(c.updated,
       "updated in place" +
           (c.updated_with_words_kept != 0
                ? " (" + std::to_string(c.updated_with_words_kept) +
                      " with words kept)"
                : std::string()),
       "would be");
  if (would && parts.empty()) {
    part(c.already, "as the records say", "would already be");
  } else {
    part(c.already, "already as the records say", "");
  }
  part(c.added, "added", "would be");
  part(c.kept, c.kept == 1 ? "kept as it was" : "kept as they were",
       "would be");
  part(c.commented_out, "commented out", "would be");
  return head + (parts.empty() ? ": no area lines" : parts) + ".";
}

// What became of the descriptions a list gave, when any was not simply
// written: " (4 written, 1 cut to 69 characters, 1 left as it was: -f
// replaces it)"; "" when every one was written whole.
std::string list_figures(long found, long cut, long kept) {
  if (kept == 0 && cut == 0) {
    return "";
  }
  std::string text = format(" (%ld written", found - kept);
  if (cut != 0) {
    text += format(", %ld cut to %zu characters", cut,
                   kOwnedFields[kDescriptionRow].field.capacity());
  }
  if (kept != 0) {
    text +=
        format(", %ld left as %s: -f replaces %s", kept,
               kept == 1 ? "it was" : "they were", kept == 1 ? "it" : "them");
  }
  return text + ")";
}

// " (5 kept a filled field: read level 5, write level 2; -f replaces
// them)", each field named as the preview names it and counted when
// several are; "" when no filled field kept a value out.
std::string kept_fields_text(const Counts& c, bool did) {
  if (c.kept_areas == 0 || !c.kept_by_row) {
    return "";
  }
  std::vector<size_t> rows;
  for (size_t i = 0; i < kOwnedFieldCount; ++i) {
    if (c.kept_by_row[i] != 0) {
      rows.push_back(i);
    }
  }
  std::string fields;
  for (size_t i : rows) {
    fields += fields.empty() ? "" : ", ";
    fields += kOwnedFields[i].preview;
    if (rows.size() > 1) {
      fields += " " + std::to_string(c.kept_by_row[i]);
    }
  }
  return format(" (%ld %s a filled field: %s; -f replaces %s)", c.kept_areas,
                did ? "kept" : "would keep", fields.c_str(),
                c.kept_areas == 1 ? "it" : "them");
}

// What became of the one area of -a: "HOLYSMOKE (area 4) changed.",
// "GENERAL (area 3) was left as it was: its description is filled (-f
// replaces it).", "... was already as asked."
std::string one_area_sentence(const Counts& c, bool did) {
  std::vector<std::string> kept;
  for (size_t i = 0; c.one_area_kept && i < kOwnedFieldCount; ++i) {
    if (c.one_area_kept[i]) {
      kept.push_back(kOwnedFields[i].preview);
    }
  }
  std::string filled =
      kept.empty() ? ""
                   : "its " + listed(kept) +
                         (kept.size() == 1 ? " is filled (-f replaces it)"
                                           : " are filled (-f replaces them)");
  std::string how;
  if (c.changed > 0) {
    how = std::string(did ? "changed" : "would change") +
          (filled.empty() ? "" : "; " + filled);
  } else if (!filled.empty()) {
    how =
        std::string(did ? "was left as it was: " : "would be left as it is: ") +
        filled;
  } else {
    how = did ? "was already as asked" : "is already as asked";
  }
  return area_heading(c.one_area) + " " + how + ".\n";
}

void counts(Tense tense, const RunSettings& s, const Counts& c) {
  bool did = tense == Tense::kDid;
  std::string text =
      c.stopped_after < 0
          ? "\n"
          : format("\nInterrupted after %ld of %s.\n", c.stopped_after,
                   areas(size_t(c.areas)).c_str());
  if (c.one_area) {
    text += one_area_sentence(c, did);
  } else {
    text +=
        format("%ld of %s %s%s%s.\n", c.changed, areas(size_t(c.areas)).c_str(),
               did ? "changed" : "would change", s.undo ? " back" : "",
               kept_fields_text(c, did).c_str());
  }
  // Each list counts the areas whose description it gave; those no list
  // described are counted once, after the last.
  const DescriptionLists* d = c.descriptions;
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    std::string kept = list_figures(d->found[k], d->cut[k], d->kept[k]);
    bool last = k + 1 == s.list_paths.size();
    std::string not_found =
        !last ? "."
        : s.list_paths.size() == 1
            ? format(", %ld not found.", d->not_found)
            : format("; %ld not found in any list.", d->not_found);
    text += format("Descriptions list %s: %ld %s found%s%s\n",
                   name_for_console(s.list_paths[k]).c_str(), d->found[k],
                   d->found[k] == 1 ? "tag" : "tags", kept.c_str(),
                   not_found.c_str());
  }
  const IndexFigures& index = c.index;
  std::string held =
      entries((unsigned long long)(index.bytes / long(kIndexEntrySize)));
  if (index.already) {
    text += format("Index %s %s as the records say (%s, %ld bytes).\n",
                   name_for_console(index.path).c_str(),
                   did ? "is already" : "would already be", held.c_str(),
                   index.bytes);
  } else if (index.written) {
    const char* how = index.created
                          ? (did ? "was created with" : "would be created with")
                          : (did ? "holds" : "would hold");
    std::string now;
    if (index.now && !index.now->describes()) {
      now = "; it does not describe the records now (" +
            index_difference(*index.now) + ")";
    }
    text += format("Index %s %s %s (%ld byte%s)%s.\n",
                   name_for_console(index.path).c_str(), how, held.c_str(),
                   index.bytes, index.bytes == 1 ? "" : "s", now.c_str());
  }
  for (const AreaList* list : c.area_lists_written) {
    text += area_list_sentence(*list, !did) + "\n";
  }
  if (s.undo) {
    text += undo_sentence(*c.backups->kept[0], did, c.stopped_after >= 0);
    for (size_t i = 1; i < c.backups->kept.size(); ++i) {
      text += list_undo_text(*c.backups->kept[i], &tense) + ".\n";
    }
  } else if (s.backup) {
    text += backups_sentence(*c.backups, did);
  }
  say(text);
}

void index_notice(const std::string& index_path, const IndexComparison* now) {
  if (!now) {
    diagnostic(format("\n%s does not exist; a run creates it.\n",
                      name_for_console(index_path).c_str()));
  } else if (!now->describes()) {
    diagnostic(format(
        "\n%s does not describe the records (%s); a run "
        "rebuilds it.\n",
        name_for_console(index_path).c_str(), index_difference(*now).c_str()));
  }
}

// The header comes first even when `lines` is empty.
void listing(const std::string& lines) { say(listing_header() + lines); }

void end_when_reader_goes(bool on) { platform::end_on_broken_pipe(on); }

// Gives the reason why standard output failed, or "" when it did not. The flush comes first,
// because an error on buffered text shows only once it is really written; call this after the last
// say().
std::string output_lost() {
  platform::flush_out();
  return platform::out_error() != 0 ? system_reason(platform::out_error()) : "";
}

}  // namespace report
