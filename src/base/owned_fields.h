// The fields of an area record the tool can set, one row each: everything
// the command line, the checks, the summary, the update rules, the preview
// and the listing need to know of them.  Adding an option that sets a field
// is adding a row here (and, at most, a new kind of value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "record/layout.h"

enum class ValueKind {
  kText,    // a text, trimmed at both ends and cut to the field's capacity
  kNumber,  // a whole number from 0 to kMaxCount; 0 leaves the field alone
  kLevel,   // an access level, by the first letter of the value
  kFlags,   // flag letters, each one bit of the record (kFlagBits)
  kSwitch,  // no value: the field is filled from the area's own tag
};

// Where the value written comes from.
enum class Source {
  kValue,        // the option's value
  kDescription,  // the option's value, or the descriptions list's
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
  const char* name;     // in messages: "Maximum messages (-x)"
  const char* label;    // in the summary: "  Max. Msgs. (-x)"
  int summary_place;    // its line's place among the summary's field lines;
                        // the search tag's line has place 5
  const char* preview;  // in the preview: "maximum messages"
  ListingColumn column;
};

constexpr size_t kOwnedFieldCount = 8;
// In the order the update rules apply them and the preview shows them.
extern const OwnedField kOwnedFields[kOwnedFieldCount];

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
