#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

std::string format(const char* form, ...) {
  va_list args;
  va_start(args, form);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, form, args);
  va_end(args);
  if (n < 0) {
    return "";
  }
  if (size_t(n) < sizeof small) {
    return std::string(small, size_t(n));
  }
  std::string text(size_t(n) + 1, '\0');
  va_start(args, form);
  std::vsnprintf(text.data(), text.size(), form, args);
  va_end(args);
  text.resize(size_t(n));
  return text;
}

void say(std::string_view text) { platform::write_out(text); }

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

std::string flag_letters() {
  std::string text;
  for (size_t i = 0; i < kFlagCount; ++i) {
    text += i == 0 ? "" : i + 1 == kFlagCount ? " and " : ", ";
    text += kFlagBits[i].letter;
  }
  return text;
}

// How another can write a folder, beyond its permission bits.
const char* acl_words(const Problem& p) {
  return p.via_acl ? " through an access control list" : "";
}

std::string message(const Problem& p) {
  const char* name = p.name.c_str();
  const char* reason = p.reason.c_str();
  const char* option = p.option.c_str();
  switch (p.msg) {
    case Msg::kNone:
      return "";
    case Msg::kFailure:
      // Its caller gives it the message of its role; on its own it is told
      // as it is.
      return format("\n%s\n", reason);
    case Msg::kNotRecognized:
      return format("\n?? %s not recognized\n", p.argument.c_str());
    case Msg::kNothingDone:
      return "\nNothing done: an argument was not recognized.\n";
    case Msg::kNeedsFileName:
      return format("\n%s needs a file name.\n", option);
    case Msg::kGivenTwice:
      return format("\n%s is given twice: %s and %s.\n", option,
                    p.value.c_str(), p.other_value.c_str());
    case Msg::kNoConfig:
      return "\nNo config file named (-c).\n";
    case Msg::kListingRefuses:
      return format(
          "\nThe listing (-l) changes nothing and cannot be given -%s.\n",
          p.letter.c_str());
    case Msg::kForceWithList:
      return "\nUnable to force a description (-u) and read a descriptions "
             "file (-d)\n";
    case Msg::kForceWithoutTag:
      return "\nUnable to force a description (-u) without an area tag (-a)\n";
    case Msg::kNotUtf8:
      return format("\n%s is not UTF-8 text\n", option);
    case Msg::kLacksCharacter:
      return format("\n%s holds a character code page 437 lacks: %s\n", option,
                    p.character.c_str());
    case Msg::kLevelLetter:
      return format("\n%s must be one of %s\n", option,
                    level_letters().c_str());
    case Msg::kFlagLetters:
      return format("\n%s take only the letters %s\n", option,
                    flag_letters().c_str());
    case Msg::kRange:
      return format("\n%s must be from 0 to %ld\n", option, p.largest);
    case Msg::kTagEmpty:
      return "\nSearch tag (-a) is empty\n";
    case Msg::kTagTooLong:
      return format("\nSearch tag (-a) is longer than %ld characters\n",
                    p.capacity);
    case Msg::kUndoTakesOnly:
      return "\n--undo takes only -c, -s and -n.\n";
    case Msg::kConfigNotOpened:
      return format(
          "\nUnable to open %s LORA message areas configuration file (%s).\n",
          name, reason);
    case Msg::kInUse:
      return format("\n%s is in use by another run.\n", name);
    case Msg::kInUseByProgram:
      return format("\n%s is in use by another run or program.\n", name);
    case Msg::kNotAreaFile:
      return format(
          "\n%s is not a LORA message areas configuration file (record "
          "%ld).\n",
          name, p.record);
    case Msg::kTooManyRecords:
      return format(
          "\n%s holds %llu records; a LORA board has at most %zu areas.\n",
          name, (unsigned long long)p.records, kMostAreas);
    case Msg::kListNotOpened:
      return format("\nUnable to open %s descriptions file (%s).\n", name,
                    reason);
    case Msg::kWritableFolder: {
      std::string as =
          !p.user.empty() ? "that user (runuser -u " + p.user
          : p.who.rfind("group ", 0) == 0
              ? std::string("a user of that group (runuser -u USER")
              : std::string("the board's own user (runuser -u USER");
      return format(
          "\n%s is in a folder that %s can write%s (%s); a run as root does "
          "not work there: run it as %s -- korvane ...).\n",
          name, p.who.c_str(), acl_words(p), p.folder.c_str(), as.c_str());
    }
    case Msg::kHardLinks:
      return format(
          "\n%s has %llu hard links in a folder that %s can write%s; Korvane "
          "does not write through them.\n",
          name, (unsigned long long)p.links, p.who.c_str(), acl_words(p));
    case Msg::kRootLink:
      return format(
          "\n%s is reached through a link of user %s (%s); a run as root does "
          "not work there: run it as that user (runuser -u %s -- korvane "
          "...).\n",
          name, p.user.c_str(), p.link.c_str(), p.user.c_str());
    case Msg::kLinkOfOther:
      return format(
          "\n%s is a link of user %s; Korvane follows only links of its own "
          "user or of root.\n",
          name, p.user.c_str());
    case Msg::kLinkOnWay:
      return format(
          "\n%s is reached through a link of user %s (%s); Korvane follows "
          "only links of its own user or of root.\n",
          name, p.user.c_str(), p.link.c_str());
    case Msg::kNoDot:
      return format("\nUnable to open %s. Please notify author.\n", name);
    case Msg::kIndexNotOpened:
      return format("\nUnable to open %s index file (%s).\n", name, reason);
    case Msg::kIndexFolder:
      return format("\nUnable to replace %s index file (folder %s: %s).\n",
                    name, p.folder.c_str(), reason);
    case Msg::kSameFile:
      return format("\n%s (%s) and %s (%s) are the same file.\n", name,
                    p.role.c_str(), p.other_name.c_str(), p.other_role.c_str());
    case Msg::kNotAreaList:
      return format(
          "\n%s holds more than area lines and comments (line %ld); -s takes "
          "only those.\n",
          name, p.line);
    case Msg::kAreaListNotWritten:
      return format("\nUnable to write %s %s (%s).\n", name,
                    p.list_noun.c_str(), reason);
    case Msg::kNoRoom:
      return format(
          "\nNot enough room to write %s (%s); nothing was changed.\n", name,
          reason);
    case Msg::kOwnerNotKept:
      return format(
          "\n%s cannot keep its owner %s (%s); nothing was changed.\n", name,
          p.user.c_str(), reason);
    case Msg::kRoomFailed:
      return format("\nUnable to make room for %s (%s); nothing was changed.\n",
                    name, reason);
    case Msg::kTooLarge:
      return format(
          "\n%s is larger than the file-size limit allows (%s); nothing was "
          "changed.\n",
          name, reason);
    case Msg::kWouldBeTooLarge:
      return format(
          "\n%s would be larger than the file-size limit allows (%s); nothing "
          "was changed.\n",
          name, reason);
    case Msg::kErrorReading:
      return format("\nError reading %s: %s\n", name, reason);
    case Msg::kErrorWriting:
      return format("\nError writing %s: %s\n", name, reason);
    case Msg::kSharedBackup:
      return format("\n%s would be the backup of both %s and %s.\n",
                    p.backup.c_str(), name, p.other_name.c_str());
    case Msg::kBackupsFull:
      return format(
          "\n%s exists: move the numbered backups of %s elsewhere first.\n",
          p.older.c_str(), name);
    case Msg::kBackupFolder:
      return format(
          "\nUnable to look for the older backups of %s (folder %s: %s).\n",
          name, p.folder.c_str(), reason);
    case Msg::kNoBackupToUndo:
      return format("\nNo backup of %s to undo from.\n", name);
    case Msg::kTagNotInConfig:
      return format("\nUnable to locate tag %s in config file %s\n",
                    p.tag.c_str(), name);
    case Msg::kTagNotInList:
      return format("\nUnable to locate tag %s in descriptions file %s\n",
                    p.tag.c_str(), name);
    case Msg::kAreaListLeft:
      return format("\n%s %s left as it was.\n", p.list_noun.c_str(), name);
    case Msg::kOutputFailed:
      return format("\nUnable to write to standard output (%s).\n", reason);
    case Msg::kReportLost:
      return format(
          "\nThe report could not be written to standard output (%s); the "
          "run completed.\n",
          reason);
    case Msg::kOutOfMemory:
      return "\nOut of memory: the run could not go on.\n";
    case Msg::kReplacedDuringRun:
      return format(
          "\n%s was replaced by another program during the run; run Korvane "
          "again to rebuild it.\n",
          name);
    case Msg::kBackupNotSetAside:
      return format("\nUnable to rename %s to %s (%s).\n", p.backup.c_str(),
                    p.older.c_str(), reason);
    case Msg::kBackupLeftAside:
      return format("\nUnable to rename %s back to %s (%s).\n", p.older.c_str(),
                    p.backup.c_str(), reason);
    case Msg::kInterrupted: {
      const std::vector<std::string>& written = p.backups_written;
      std::string backups =
          written.empty()
              ? ""
              : format(" Backup%s written: %s.", written.size() > 1 ? "s" : "",
                       joined(written).c_str());
      return "\nInterrupted: the index and the Squish list describe the "
             "records as they now stand." +
             backups + "\n";
    }
  }
  return "";
}

// Writes `text` as for_console() makes it at `out`, which has room for
// three bytes for each of its bytes; returns the end of what it wrote.
char* put_for_console(std::string_view text, bool utf8, char* out) {
  for (char c : text) {
    unsigned char byte = (unsigned char)c;
    if (byte >= 0x20 && byte < 0x7F) {
      *out++ = c;
    } else if (byte == '\t') {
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
  std::string tag = for_console(decode_text(record, kTag));
  return (tag.empty() ? "(no tag)" : tag) + " (area " +
         signed_text(record, kAreaNumber) + ")";
}

// How an index differs from the records' entries: "3 of 9 entries differ",
// or "it holds 40 entries for 35 records".
std::string index_difference(const IndexComparison& c) {
  if (c.held == c.wanted && c.trailing == 0) {
    return format("%llu of %llu entries differ",
                  (unsigned long long)c.differing,
                  (unsigned long long)c.wanted);
  }
  std::string piece = c.trailing == 0 ? ""
                                      : format(" and %llu bytes",
                                               (unsigned long long)c.trailing);
  return format("it holds %llu entries%s for %llu records",
                (unsigned long long)c.held, piece.c_str(),
                (unsigned long long)c.wanted);
}

// The backups a run writes, the older ones it renames (in the preview, as
// what would be), and those that stay as they are.
struct BackupNames {
  std::vector<std::string> written, older, already;
  explicit BackupNames(const Backups& b) {
    for (const auto& k : b.kept) {
      (k->already ? already : written)
          .push_back(name_for_console(k->backup.path));
      if (k->sets_aside) {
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
  BackupNames names(b);
  std::string text = joined(names.written) + names.older_text(false);
  if (!names.already.empty()) {
    text += std::string(text.empty() ? "" : "; ") + joined(names.already) +
            (names.already.size() == 1 ? " (already as the file is)"
                                       : " (already as the files are)");
  }
  return text;
}

// What an undo does with the backup it puts back, in parentheses.
std::string undo_text(const KeptFile& k, bool would) {
  if (k.already) {
    return would ? "(it is already as the file is: nothing would change)"
                 : "(it is already as the file is: nothing changes)";
  }
  return "(kept as " + name_for_console(k.older_path) +
         "; the file as it is now " + (would ? "would become " : "becomes ") +
         name_for_console(k.backup.path) + ")";
}

// "1 area", "35 areas".
std::string areas(size_t count) {
  return format("%zu area%s", count, count == 1 ? "" : "s");
}

// An area's fields that would change, one line each, under its heading; ""
// when no owned field would.
std::string change_text(const uint8_t* before, const uint8_t* after) {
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
    text = "Backup " + names.written[0] +
           (did ? " was written" : " would be written");
  } else if (!names.written.empty()) {
    text = std::string(did ? "Backups were written: "
                           : "Backups would be written: ") +
           joined(names.written);
  }
  if (!text.empty()) {
    std::string older = names.older_text(!did);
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
  std::string backup = name_for_console(k.backup.path);
  if (!did) {
    return backup + " would be put back " + undo_text(k, true) + ".\n";
  }
  if (k.already) {
    return backup + " was put back (it is already as the file is: " +
           "nothing changed).\n";
  }
  return backup + (stopped ? " was put back only in part" : " was put back") +
         " (kept as " + name_for_console(k.older_path) +
         "; the file as it was became " + backup + ").\n";
}

// The problem with every text it holds (names, typed values, reasons) as
// the console may show it: the one place a message's fields pass the
// control rule, whatever its kind.
Problem shown_fields(Problem p) {
  for (std::string* text :
       {&p.name, &p.reason, &p.argument, &p.option, &p.letter, &p.value,
        &p.other_value, &p.character, &p.tag, &p.role, &p.other_name,
        &p.other_role, &p.folder, &p.who, &p.user, &p.link, &p.list_noun,
        &p.backup, &p.older}) {
    *text = name_for_console(*text);
  }
  for (std::string& written : p.backups_written) {
    written = name_for_console(written);
  }
  return p;
}

}  // namespace

void problem(const Problem& p) { diagnostic(message(shown_fields(p))); }

void usage(bool pause) {
  say(kUsage);
  if (pause) {
    platform::ask(kUsagePause, "", false);
  }
  say(kUsageExamples);
  platform::flush_out();
}

void version() { say(format("korvane %s\n", kVersion)); }

void summary(const RunSettings& s) {
  platform::show_dialogue(summary_text(s, name_for_console), true);
}

void backups_line(const Backups& b) {
  platform::show_dialogue("\n      Backup (-b): " + backups_text(b), true);
}

void undo_line(const RunSettings& s, const Backups& b, size_t areas_now,
               size_t areas_back) {
  const KeptFile& k = *b.kept[0];
  std::string backup = name_for_console(k.backup.path);
  std::string text =
      "\n    Undo (--undo): " + backup + " put back " + undo_text(k, false);
  if (areas_now != areas_back) {
    text += "\n    Undo (--undo): " + backup + " holds " + areas(areas_back) +
            ", " + name_for_console(s.config_path) + " " +
            std::to_string(areas_now) +
            ": areas added or removed since are lost";
  }
  platform::show_dialogue(text, true);
}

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

void writing_index(const RunSettings& s) {
  if (platform::out_is_terminal()) {
    say("\r" + std::string(79, ' '));
  }
  say("\nWriting Index. . .");
  for (size_t i = 0; i < kAreaListCount; ++i) {
    if (!s.area_list_paths[i].empty()) {
      say(format(" (& writing %s). . .",
                 name_for_console(s.area_list_paths[i]).c_str()));
    }
  }
  platform::flush_out();
}

void done() { say(" Done.\n"); }

void preview_notice() { say("\n\nPreview: nothing will be written.\n"); }

bool preview_change(const uint8_t* before, const uint8_t* after) {
  std::string text = change_text(before, after);
  if (text.empty()) {
    return false;
  }
  say(text);
  return true;
}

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
    text = (text.empty() ? "\n" + area_heading(back) + "\n" : text) +
           "  other fields: as the backup holds them\n";
  }
  say(text);
}

void area_list_notes(const std::string& path, const SquishUpdate& update) {
  for (const SquishNote& note : update.notes) {
    diagnostic("\n" +
               squish_note_text(note, name_for_console(path), for_console) +
               "\n");
  }
}

void shared_tags(const std::vector<SquishSharedTag>& shared) {
  for (const SquishSharedTag& tag : shared) {
    diagnostic("\n" + squish_shared_tag_text(tag, for_console) + "\n");
  }
}

std::string area_list_sentence(size_t kind, const std::string& path,
                               bool existed, const SquishUpdate& update,
                               bool would) {
  std::string head = std::string(kAreaListKinds[kind].preview_noun) + " " +
                     name_for_console(path);
  if (!existed) {
    return head + (would ? " would hold " : " holds ") +
           kAreaListFormats[kind].describe(update.bytes) + ".";
  }
  // "5 lines updated in place (2 with words kept), 2 added, ...": the first
  // figure names the lines, and in the preview says "would be".
  const SquishCounts& c = update.counts;
  std::string parts;
  auto part = [&](long n, const std::string& what) {
    if (n == 0) {
      return;
    }
    bool first = parts.empty();
    parts += (first ? ": " : ", ") + std::to_string(n);
    if (first) {
      parts += n == 1 ? " line" : " lines";
      parts += would ? " would be" : "";
    }
    parts += " " + what;
  };
  part(c.updated, "updated in place" +
                      (c.updated_with_words_kept != 0
                           ? " (" + std::to_string(c.updated_with_words_kept) +
                                 " with words kept)"
                           : std::string()));
  part(c.already, "already as the records say");
  part(c.added, "added");
  part(c.kept, c.kept == 1 ? "kept as it was" : "kept as they were");
  part(c.commented_out, "commented out");
  return head + (parts.empty() ? ": no area lines" : parts) + ".";
}

void counts(Tense tense, const RunSettings& s, const Counts& c) {
  bool did = tense == Tense::kDid;
  std::string text = c.stopped_after < 0
                         ? "\n"
                         : format("\nInterrupted after %ld of %ld areas.\n",
                                  c.stopped_after, c.areas);
  if (c.one_area) {
    const char* how =
        c.changed > 0 ? (did ? "changed" : "would change")
                      : (did ? "was already as asked" : "is already as asked");
    text += format("%s %s.\n", area_heading(c.one_area).c_str(), how);
  } else {
    text += format("%ld of %ld areas %s%s.\n", c.changed, c.areas,
                   did ? "changed" : "would change", s.undo ? " back" : "");
  }
  // Each list counts the areas whose description it gave; those no list
  // described are counted once, after the last.
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    std::string kept =
        c.kept[k] == 0
            ? ""
            : format(" (%ld written, %ld left as it was: -f replaces it)",
                     c.found[k] - c.kept[k], c.kept[k]);
    bool last = k + 1 == s.list_paths.size();
    std::string not_found =
        !last ? "."
        : s.list_paths.size() == 1
            ? format(", %ld not found.", c.not_found)
            : format("; %ld not found in any list.", c.not_found);
    text += format("Descriptions list %s: %ld tags found%s%s\n",
                   name_for_console(s.list_paths[k]).c_str(), c.found[k],
                   kept.c_str(), not_found.c_str());
  }
  if (c.index_written) {
    const char* how = c.index_created
                          ? (did ? "was created with" : "would be created with")
                          : (did ? "holds" : "would hold");
    std::string now;
    if (c.index_now && !c.index_now->describes()) {
      now = "; it does not describe the records now (" +
            index_difference(*c.index_now) + ")";
    }
    text += format("Index %s %s %ld entries (%ld bytes)%s.\n",
                   name_for_console(c.index_path).c_str(), how,
                   c.index_bytes / long(kIndexEntrySize), c.index_bytes,
                   now.c_str());
  }
  for (size_t i = 0; i < kAreaListCount; ++i) {
    if (c.area_list_written[i]) {
      text +=
          area_list_sentence(i, s.area_list_paths[i], c.area_list_existed[i],
                             *c.area_lists_made[i], !did) +
          "\n";
    }
  }
  if (s.undo) {
    text += undo_sentence(*c.backups->kept[0], did, c.stopped_after >= 0);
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

void listing(const std::string& lines) { say(listing_header() + lines); }

void end_when_reader_goes(bool on) { platform::end_on_broken_pipe(on); }

std::string output_lost() {
  platform::flush_out();
  return platform::out_error() != 0 ? system_reason(platform::out_error()) : "";
}

}  // namespace report
