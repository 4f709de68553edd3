// The husky tossers' area file (fidoconfig): the board's areas as
// EchoArea, NetmailArea and LocalArea lines with paths on the system the
// tosser runs on, written new or brought up to date in place.  Nothing here
// touches the disk: what the disk tells (the names in a folder, an included
// file's bytes) comes in through FidoDisk.
//
// How the file is read, as the tossers' library reads it.  Lines end at
// LF, with or without a CR before it.  Keywords, options and message-base
// names are taken in either case.  The comment character is '#' until a
// "CommentChar X" line makes it X for the lines after it; it starts a
// comment as the first character of a line (after blanks), or with a blank
// or TAB before it and a blank, TAB or the line's end after it.  Words are
// split at blanks and tabs; a word that begins with '"' runs to the next
// '"'.  An area line's second word is its tag and its third its path (or
// "Passthrough"); options and links follow in any order.
//
// The lines the tool writes:
//   EchoArea TAG PATH -b Squish|Msg -p DAYS -$m MESSAGES -d "DESCRIPTION"
// (NetmailArea for a netmail area, LocalArea for a local one).  Every
// option is written, since a missing one takes EchoAreaDefaults' value.
// A record with both the echomail and the netmail bit gets its EchoArea
// line only.  The texts pass through fido_escaped() first.
//
// How an existing file is updated.  Tags match in either case, whatever
// the keyword; one tag is one area, as the tossers refuse a tag given
// twice, even across included files.  A matched line gets the record's
// keyword and path and the tool's -b, -d, -p and -$m in place of the old
// ones (a second copy of one dropped, a missing one added at the end of
// the words); its tag as written and every other word (links and their
// options, -g, -hide, ...) stay in their order, one blank between, then its
// comment as it was.  A line that already says this is left byte for
// byte.  A Passthrough line of an area the board stores is kept, and named.
// The line of an area the board leaves out is commented out (the comment
// character and a blank before it), and named.  An area found in an
// included file is not added.  Every other line is kept byte for byte.
// The lines the tool writes end as the file's first line does (LF for a
// new file); the lines of areas not found follow the last line, in the
// records' order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/area_list.h"
#include "export/listing.h"

// ---- Drives ---------------------------------------------------------------

// A DOS drive of the board and the folder it is on the tosser's system.
struct FidoDrive {
  char letter = 'C';   // upper-cased
  std::string folder;  // absolute, without a trailing '/'
};

// Takes one --drive value ("D=/srv/lora/d", "d:=/srv/lora/d", on Windows
// "D=C:/fido") into `drives`.  Returns the refusal's text, or "" when it is
// taken: a value of another shape, a relative folder, or a letter given
// before with another folder.
std::string add_fido_drive(std::string_view value,
                           std::vector<FidoDrive>* drives);

// ---- The areas --------------------------------------------------------

constexpr int kFidoEcho = 0;
constexpr int kFidoNetmail = 1;
constexpr int kFidoLocal = 2;
constexpr int kFidoKeywordCount = 3;
extern const char* const kFidoKeywords[kFidoKeywordCount];

// Why a record gets no line of the board's own making.
using FidoLeftOut = AreaLeftOut;

// What the file takes from one record, its texts as the record holds them
// (code page 437 bytes).
struct FidoArea {
  std::string number;   // the area number as the board reads it, signed
  std::string tag;      // the record's, or "Area_<number>"
  bool tagged = false;  // false when `tag` is the "Area_<number>" one
  int keyword = kFidoLocal;
  bool both_kinds = false;  // the echomail and the netmail bit
  bool squish = false;      // a Squish base, else *.MSG
  std::string path;         // the message base path
  std::string description;
  uint16_t max_age = 0;       // days
  uint16_t max_messages = 0;  // messages
  FidoLeftOut left_out = FidoLeftOut::kNo;
};
FidoArea fido_area(const uint8_t* record);

// The first area with a line whose path is on a drive that no --drive
// maps: "Area LORA's path D:\MSG\LORA is on drive D:, which no --drive
// maps to a folder." with its texts shown by `show`; "" when none.
std::string fido_unmapped_drive(const std::vector<FidoArea>& areas,
                                const std::vector<FidoDrive>& drives,
                                ShowText show);

// ---- Texts ----------------------------------------------------------------

// A text made safe for the tossers' line expansion, in one pass: a byte
// below 0x20 (a TAB among them) becomes a blank and *controls is set, '"'
// becomes '\'', '[' becomes "[[]", '`' becomes "[`]", the comment character
// after a blank becomes "[#]" (with that character); runs of blanks
// become one, and blanks at either end go.  `after_blank` tells whether the
// text stands after a blank on its line (a word does; a quoted text does
// not).
std::string fido_escaped(std::string_view text, char comment, bool after_blank,
                         bool* controls);

// ---- A line of the file ---------------------------------------------------

struct FidoLine {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", or "" for a last line without one
  std::vector<std::string_view> words;  // before the comment
  std::string_view gap;      // the blanks between the last word and comment
  std::string_view comment;  // from the comment character on; "" when none
  char comment_char = '#';   // in effect on this line
  char comment_after = '#';  // in effect after it
  int keyword = -1;          // an area keyword, in either case; -1 for none
};

// The lines of `bytes`, each read with the comment character in effect.
std::vector<FidoLine> read_fido_lines(std::string_view bytes);

// The first line (from 1) of `bytes` that only a Squish list holds: a ';'
// comment line, an area line whose path holds '\' or a drive letter
// without '/' after it (fidoconfig's own Windows paths are C:/...), or one
// with a Squish-only option (-$ joined to a value, -p joined to an address,
// -0, -f); 0 when there is none.
long squish_shaped_line(std::string_view bytes);

// Whether `c` as the comment character would turn what the tool writes
// into comments: a digit (a number such as "-p 7"), or the first letter of
// a line it writes (E, N, L).
bool is_unsafe_comment(char c);
// The first line (from 1) of `bytes` whose CommentChar makes such a
// character the comment character; 0 when there is none.
long unsafe_comment_line(std::string_view bytes);

// What `bytes` holds, for the preview and the count: "4 EchoArea, 1
// NetmailArea and 2 LocalArea lines".
std::string describe_fidoconfig(std::string_view bytes);

// ---- Making the file ------------------------------------------------------

// What the tool asks of the disk.
struct FidoDisk {
  // The names in `folder` as the system has them; nullopt when it is no
  // folder that can be read.
  std::function<std::optional<std::vector<std::string>>(
      const std::string& folder)>
      names_in;
  // The bytes of the file an "include" line names, as the line names it;
  // nullopt when it cannot be read.
  std::function<std::optional<std::string>(const std::string& name)> include;
  // Whether the system finds a file by its name in any case (Windows):
  // then no base's files are in the wrong case.
  bool names_in_any_case = false;
};

struct FidoSetup {
  std::vector<FidoDrive> drives;
  // The configuration file's folder, after its links, with '/' between
  // names: where a path without a drive leads.
  std::string board_folder;
  FidoDisk disk;
};

// What becomes of an area's path on the tosser's system.
enum class FidoPathShape {
  kWritten,           // mapped: `path` is written
  kDriveRelative,     // D:MSG\X, from the drive's current folder
  kRootWithoutDrive,  // \MSG\X, from the root of the current drive
  kNetworkName,       // \\SERVER\X
  kUnmapped,          // on a drive that no --drive maps
};
struct FidoPath {
  FidoPathShape shape = FidoPathShape::kWritten;
  // The path, not yet escaped: `\` turned into '/', its drive mapped (a
  // path without one taken from the board's folder), each name that exists
  // on disk in its case there, a Squish base without an extension and a
  // *.MSG folder with a trailing '/'.
  std::string path;
  char drive = 0;  // kUnmapped: the drive, upper-cased
  // The base's files where they exist only in another case than the
  // tosser's library looks for (lower-case .sqd, .sqi, *.msg), on a system
  // that finds names in their case only: one of them.
  std::string other_case;
};
FidoPath fido_path(const FidoArea& area, const FidoSetup& setup);

using FidoCounts = AreaListCounts;

enum class FidoNoteKind {
  kBothKinds,         // echomail and netmail: its EchoArea line only
  kSharedTag,         // a tag of several areas: the first one's line only
  kBadTag,            // a tag with a blank or a quote: no line
  kBadPath,           // a path with a blank or a quote: no line
  kDriveRelative,     // D:MSG\X: no line
  kRootWithoutDrive,  // \MSG\X: no line
  kNetworkName,       // \\SERVER\X: no line
  kControls,          // a TAB or a control character written as a blank
  kOtherCase,         // the base's files exist only in another case
  kPassthrough,       // kept: a passthrough line of an area the board stores
  kCommentedOut,      // the line of an area the board leaves out
  kRepeated,          // kept: a second line of a matched tag
  kInInclude,         // found in an included file: not added
  kIncludeUnread,     // an included file that could not be read
  kContinued,         // kept: an area line continued on the next line
  kOpenQuote,         // kept: an area line with a quote never closed
};

struct FidoNote {
  FidoNoteKind kind = FidoNoteKind::kBothKinds;
  long line = 0;     // the old file's line, from 1; 0 for an area's note
  int keyword = -1;  // the old line's keyword
  std::string word;  // the old line's tag, or the include's name
  std::string tag;   // the area's tag
  std::vector<std::string> numbers;  // the areas' numbers (kSharedTag: all)
  std::string path;  // the record's path, or the path or file concerned
  std::string text;  // kControls: "description" (a tag or path with a
                     // control character gets no line, as one with a
                     // blank); kOtherCase: the names found
  FidoLeftOut left_out = FidoLeftOut::kNo;  // kCommentedOut: why
  long other_line = 0;  // kRepeated: the matched line; kInInclude: its line
};

struct FidoUpdate {
  std::string bytes;
  // The areas' notes in the records' order, then the old lines' in theirs,
  // then those of the areas found in included files.
  std::vector<FidoNote> notes;
  FidoCounts counts;
};

// The file for `areas` (every record's, in the records' order), made from
// the old file's bytes, or as a new file when there is none (nullopt).
FidoUpdate make_fidoconfig(std::optional<std::string_view> old,
                           const std::vector<FidoArea>& areas,
                           const FidoSetup& setup);

// A note as the operator reads it, without a line end:
// "AREAS.FC line 4: EchoArea LORA is commented out: area LORA is left out
// of the area lists."  `file_name` is the file's name as typed; the texts
// from the files go through `show`.
std::string fido_note_text(const FidoNote& note, std::string_view file_name,
                           ShowText show);
