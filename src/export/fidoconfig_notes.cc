// The notes of a fidoconfig file as the operator reads them.  Texts from
// the files go through the caller's ShowText, since only the room that
// prints knows the console's characters.
#include "base/text.h"
#include "export/fidoconfig.h"

// Turns one FidoNote into the sentence the operator reads. The pieces that several kinds share are
// put together first, then the switch picks the wording. Which fields count depends on the kind:
// notes about an area start with the file's name, most notes about an old line with the file and
// line number, and a field the kind does not set must not be used in its text.
std::string fido_note_text(const FidoNote& n, std::string_view file_name,
                           ShowText show) {
  std::string file(file_name);
  std::string at = file + " line " + std::to_string(n.line) + ": ";
  std::string line;
  // A negative keyword has no entry in kFidoKeywords, so the test guards the index; line then
  // stays empty.
  if (n.keyword >= 0) {
    line = std::string(kFidoKeywords[n.keyword]) + " " + show(n.word);
  }
  std::string area = "area " + show(n.tag);
  // For a shared tag the first number is the area that got the line. With numbers 3, 7 and 9, the
  // note says that area 3's line is written and that -a changes area 3 only.
  std::string number = n.numbers.empty() ? "" : n.numbers[0];
  switch (n.kind) {
    case FidoNoteKind::kBothKinds:
      return file + ": " + area + " (area " + number +
             ") is both echomail and netmail; it gets its EchoArea line "
             "only, as the tossers take a tag once.";
    case FidoNoteKind::kSharedTag:
      return "Tag " + show(n.tag) + " is carried by areas " +
             listed(n.numbers) + ": " + file + " gets area " + number +
             "'s line only, as the tossers take a tag once, and -a changes "
             "area " +
             number + " only.";
    case FidoNoteKind::kBadTag:
      return file + ": area " + number + "'s tag " + show(n.tag) +
             " holds a blank or a quote, which the tossers cannot read in a "
             "tag; it gets no line.";
    case FidoNoteKind::kBadPath:
      // Shows n.text, the path after drive mapping, because that is the one tested for blanks and
      // quotes; n.path still holds the record's own path.
      return file + ": " + area + "'s path " + show(n.text) +
             " holds a blank or a quote, which the tossers cannot read in a "
             "path; it gets no line.";
    case FidoNoteKind::kDriveRelative:
      return file + ": " + area + "'s path " + show(n.path) +
             " is relative to the drive's current folder; it gets no line.";
    case FidoNoteKind::kRootWithoutDrive:
      return file + ": " + area + "'s path " + show(n.path) +
             " names no drive; it gets no line.";
    case FidoNoteKind::kNetworkName:
      return file + ": " + area + "'s path " + show(n.path) +
             " is a network name; it gets no line.";
    case FidoNoteKind::kControls:
      // n.text skips show here because take_areas sets it to the fixed word "description", not to
      // text from a file.
      return file + ": " + area + "'s " + n.text +
             " holds a TAB or another control character; it is written as a "
             "blank.";
    case FidoNoteKind::kOtherCase:
      // Here n.path is the mapped path and n.text the name of one file found, such as AREA.SQD
      // where no lower-case .sqd or .sqi file of that base exists.
      return file + ": " + area + "'s message base " + show(n.path) +
             " has its files in another case (" + show(n.text) +
             "); the tossers look for lower-case .sqd, .sqi and *.msg files.";
    case FidoNoteKind::kPassthrough:
      // line quotes the old file's tag, while n.tag and n.path come from the board's record.
      return at + line +
             " is kept as it was: it is a passthrough area, and "
             "the board stores " +
             show(n.tag) + " in " + show(n.path) + ".";
    case FidoNoteKind::kCommentedOut:
      return at + line + " is commented out: " + area +
             (n.left_out == FidoLeftOut::kNoPath
                  ? " has no message base path."
                  : " is left out of the area lists.");
    case FidoNoteKind::kRepeated:
      return at + line + " is kept as it was; it repeats the tag of line " +
             std::to_string(n.other_line) +
             ", and the tossers refuse a tag given twice.";
    case FidoNoteKind::kInInclude:
      // other_line counts within the included file, not in the file being written, so the prefix
      // with n.line is not used.
      return file + ": " + area + " is in the included file " + show(n.path) +
             " (line " + std::to_string(n.other_line) +
             "), which is left as it is; it is not added.";
    case FidoNoteKind::kIncludeUnread:
      // Made only for include lines of the old file itself; an unreadable file named inside an
      // included one gets no note.
      return at + "the included file " + show(n.path) +
             " could not be read; an area it holds may be added again.";
    case FidoNoteKind::kOpenQuote:
      return at + line +
             " opens a quote it never closes, and is kept as it was; the "
             "tossers refuse it.";
    case FidoNoteKind::kContinued:
      return at + line + " goes on over the next line, and is kept as it was.";
  }
  // Each case above returns, so only a kind that none of them names ends here, with just the file
  // and line as its text.
  return at;
}
