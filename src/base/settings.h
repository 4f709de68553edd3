// The run's settings: what the operator asked for on the command line,
// taken once and read by every later phase.  Plain data: cli/ fills it in
// and checks it.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "base/area_lists.h"
#include "base/owned_fields.h"

// What the operator gave for one owned field (base/owned_fields.h).
struct FieldValue {
  bool given = false;               // the option appeared
  std::vector<std::string> values;  // every value given, in order, as typed
  // Settled by the checks from the values:
  std::string text;   // a text as written to the record: trimmed, converted
                      // to the board's code page, cut to the field
  std::string typed;  // the same text as typed, cut alike: for the summary
  long number = 0;    // a number; a level's byte; the flags' bits
};

// An option that takes a value, as it was given.
struct GivenValue {
  char letter;         // in lower case; 0 for a long option
  std::string value;   // as typed
  bool missing;        // nothing joined to the option, and no word after it
                       // that could be the value
  std::string option;  // as messages name it: "-c", "--name"
};

struct RunSettings {
  // Every option that takes a value, in the order given.
  std::vector<GivenValue> given;

  // File names as typed.
  std::string config_path;              // -c
  std::vector<std::string> list_paths;  // -d, each in the order given
  // The area-list formats the parser was handed, in their order, and the
  // file each was given ("" for none): -s.
  std::vector<AreaListOption> area_list_options;
  std::vector<std::string> area_list_paths;
  // The formats' further options, in the order given.
  std::vector<FurtherValue> further_given;

  std::string search_tag;         // -a as typed, a to z upper-cased
  std::string search_tag_text;    // the same in the board's code page
  bool search_tag_given = false;  // the last -a, even with an empty value

  // One per row of the table, in its order.
  FieldValue fields[std::size(kOwnedFields)];
  bool forced_write = false;  // -f
  bool backup = false;        // -b: keep a copy of the configuration file

  bool preview = false;  // -n: show what would change, write nothing
  bool listing = false;  // -l: list the areas, change nothing
  bool undo = false;     // --undo: swap the file and its newest backup
  // --undo=NAME: the backup put back instead of the newest, as typed
  // ("SYSMSG.B02", "B02"); and the option as messages name it ("--undo",
  // "--undo=B02").
  std::string undo_from;
  std::string undo_option = "--undo";
  // The letter of every option given, in lower case and in order.
  std::string letters_given;
  // The first option given that changes records or files, which the
  // listing refuses: as messages name it ("-s", "--name"), "" for none; and
  // the first such letter option's letter, or 0.
  char first_change = 0;
  std::string first_change_option;
  // Whether the console speaks UTF-8: typed texts are converted.
  bool utf8 = false;

  // The lists' names as typed, one after another: "FIDONET.NA, BACKBONE.NA".
  std::string list_names() const {
    std::string names;
    for (const std::string& path : list_paths) {
      names += (names.empty() ? "" : ", ") + path;
    }
    return names;
  }

  const FieldValue& field(char letter) const {
    return fields[owned_field_index(letter)];
  }
  // The description as typed: the row the list can also fill
  // (Source::kDescription).
  const FieldValue& description() const { return fields[kDescriptionRow]; }
};
