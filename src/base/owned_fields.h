// The fields of an area record the tool can set, one row each: everything
// the command line, the checks, the summary, the update rules, the preview
// and the listing need to know of them; and the flag bits that -g sets, one
// row each (kFlagBits).  Adding an option that sets a field is adding a row
// here (and, at most, a new kind of value); its offset is named in
// record/layout.h, and the usage screen, the completion, README and the
// manual page, which are fixed text, name its letter.
//
// The rows stand in the order of the summary's lines, and every phase takes
// its order from them:
// - the summary shows a line per row, in the rows' order; the search tag
//   (-a), which is no field, has its line just before the description's,
//   since a description typed needs it;
// - the checks take the values kind by kind, in the order ValueKind declares
//   the kinds, and the rows of one kind in the rows' order;
// - the update rules apply the rows in their order; each row writes only its
//   own bytes, so the order changes nothing written;
// - the preview shows the rows that hold a text first, then the others,
//   each in the rows' order;
// - the listing shows its columns by their places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "record/layout.h"

// Declared in the order the checks take the values: of several values
// refused, the first in this order is the one reported.
enum class ValueKind {
  kText,    // a text, trimmed at both ends, converted to the board's code
            // page when the console speaks UTF-8, and cut to the field's
            // capacity
  kLevel,   // an access level, by the first letter of the value
  kFlags,   // flag letters, each one bit of the record (kFlagBits)
  kNumber,  // a whole number from 0 to kMaxCount; 0 leaves the field alone
  kSwitch,  // no value: the field is filled from the area's own tag
};

// Whether a field of this kind holds a text.
constexpr bool holds_text(ValueKind kind) {
  return kind == ValueKind::kText || kind == ValueKind::kSwitch;
}

// Where the value written comes from.
enum class Source {
  kValue,        // the option's value
  kDescription,  // the option's value, or the descriptions list's: the
                 // description.  Typed, it needs the search tag and is
                 // refused beside a list.  One row has it.
  kTag,          // the area's own tag
};

// When the rule writes the field.
enum class Rule {
  kWhenOpen,  // where the field is empty in the record, or always with -f
  kAlways,    // whenever the option is given
};

// A column of the area listing.  Columns are listed by their place, after
// the area's own four (number, tag, kind, storage).
struct ListingColumn {
  int place;            // 0: not listed
  const char* heading;  // "MSGS"
  int width;            // negative: left-aligned; 0: last and whole
};

struct OwnedField {
  char letter;  // its option, in lower case
  ValueKind kind;
  Source source;
  Field field;  // in the record; the flags' bits are in kFlagBits
  Rule rule;
  // A text that the single-area pass (-a), given a value for it, also ends
  // with a NUL in the field's last byte, even where the rule keeps the
  // field: a text that filled the field to its end loses its last
  // character.
  bool nul_in_one_area;
  const char* name;     // in messages: "Maximum messages (-x)"
  const char* label;    // in the summary: "  Max. Msgs. (-x)"
  const char* preview;  // in the preview: "maximum messages"
  ListingColumn column;
};

// In the order of the summary's lines (see above).
inline constexpr OwnedField kOwnedFields[] = {
    {.letter = 'x',
     .kind = ValueKind::kNumber,
     .source = Source::kValue,
     .field = kMaxMessages,
     .rule = Rule::kWhenOpen,
     .nul_in_one_area = false,
     .name = "Maximum messages (-x)",
     .label = "  Max. Msgs. (-x)",
     .preview = "maximum messages",
     .column = {4, "MSGS", 5}},
    {.letter = 'e',
     .kind = ValueKind::kNumber,
     .source = Source::kValue,
     .field = kMaxAge,
     .rule = Rule::kWhenOpen,
     .nul_in_one_area = false,
     .name = "Maximum age (-e)",
     .label = "    Max. Age (-e)",
     .preview = "maximum age",
     .column = {5, "AGE", 5}},
    {.letter = 'r',
     .kind = ValueKind::kLevel,
     .source = Source::kValue,
     .field = kReadLevel,
     .rule = Rule::kWhenOpen,
     .nul_in_one_area = false,
     .name = "Read access (-r)",
     .label = " Read Access (-r)",
     .preview = "read level",
     .column = {1, "R", 1}},
    {.letter = 'w',
     .kind = ValueKind::kLevel,
     .source = Source::kValue,
     .field = kWriteLevel,
     .rule = Rule::kWhenOpen,
     .nul_in_one_area = false,
     .name = "Write access (-w)",
     .label = "Write Access (-w)",
     .preview = "write level",
     .column = {2, "W", 1}},
    {.letter = 'u',
     .kind = ValueKind::kText,
     .source = Source::kDescription,
     .field = kDescription,
     .rule = Rule::kWhenOpen,
     .nul_in_one_area = true,
     .name = "Description (-u)",
     .label = "Forced Desc. (-u)",
     .preview = "description",
     .column = {7, "DESCRIPTION", 0}},
    {.letter = 'o',
     .kind = ValueKind::kText,
     .source = Source::kValue,
     .field = kOrigin,
     .rule = Rule::kWhenOpen,
     .nul_in_one_area = true,
     .name = "Origin line (-o)",
     .label = " Origin Line (-o)",
     .preview = "origin",
     .column = {0, "", 0}},
    {.letter = 'q',
     .kind = ValueKind::kSwitch,
     .source = Source::kTag,
     .field = kQwkTag,
     .rule = Rule::kWhenOpen,
     .nul_in_one_area = false,
     .name = "QWK tag (-q)",
     .label = "     QWK Tag (-q)",
     .preview = "QWK tag",
     .column = {6, "QWK", -12}},
    {.letter = 'g',
     .kind = ValueKind::kFlags,
     .source = Source::kValue,
     .field = kAreaAttributes,
     .rule = Rule::kAlways,
     .nul_in_one_area = false,
     .name = "Flags (-g)",
     .label = "       Flags (-g)",
     .preview = "flags",
     .column = {3, "FLAGS", -5}},
};

// The row of the description (Source::kDescription).
constexpr size_t description_row() {
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    if (kOwnedFields[i].source == Source::kDescription) {
      return i;
    }
  }
  return std::size(kOwnedFields);
}
inline constexpr size_t kDescriptionRow = description_row();

// What the table promises the phases that read it.
constexpr bool rows_hold_together() {
  size_t descriptions = 0;
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    const OwnedField& f = kOwnedFields[i];
    descriptions += f.source == Source::kDescription;
    if (f.nul_in_one_area && f.kind != ValueKind::kText) {
      return false;  // only a text ends with a NUL
    }
    if (f.letter < 'a' || f.letter > 'z') {
      return false;  // an option letter, in lower case
    }
    for (size_t j = 0; j < i; ++j) {
      if (kOwnedFields[j].letter == f.letter) {
        return false;  // one row per option
      }
    }
  }
  return descriptions == 1;
}
static_assert(rows_hold_together(),
              "one row per lower-case letter, one description, and a NUL in "
              "the one-area pass only for texts");

// The index of the row of option `letter` (either case), or -1.
int owned_field_index(char letter);

// Largest maximum-messages or maximum-age value: the board reads both
// fields as signed 16-bit numbers.
constexpr long kMaxCount = 32767;

// A flag letter of -g and the bit of the record it stands for.
struct FlagBit {
  char letter;
  Field byte;
  uint8_t mask;
  // The letter of the flag that wins over this one when both are given,
  // or 0: the run sets only the winner.
  char yields_to;
};
inline constexpr FlagBit kFlagBits[] = {
    {'P', kAreaAttributes, kAreaFlagP, 0},
    {'V', kAreaAttributes, kAreaFlagV, 'P'},  // P wins over V
    {'A', kAreaAttributes, kAreaFlagA, 0},
    {'G', kExtraAttributes, kExtraFlagG, 0},
};
constexpr size_t kFlagCount = std::size(kFlagBits);

// The index in kFlagBits of flag letter `c` (either case), or -1.
int flag_index(char c);

// The flags given, as bits of a number, bit i for kFlagBits[i], as the run
// sets them: without a flag whose winner is given too.
long settled_flags(long flags);

// The flags as the summary shows them, from their bits: "P+ V- A+ G-".
std::string flags_text(long flags);
