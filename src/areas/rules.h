// The update rules: which fields of one area record a run fills in.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/owned_fields.h"
#include "base/settings.h"

inline constexpr size_t kOwnedFieldCount = std::size(kOwnedFields);

// What the update rules did with one record, row by row of the owned
// fields (base/owned_fields.h).
struct RulesOutcome {
  // Whether any rule wrote into the record, even a value equal to the one
  // already there.
  bool wrote = false;
  // A value given that the record's filled field kept out: the rule did
  // not write it (the field is filled, -f is not given), and the field
  // holds another value than the one asked.
  bool kept[kOwnedFieldCount] = {};
  // A text written cut to its field's capacity.
  bool cut[kOwnedFieldCount] = {};
};

// Applies the update rules of the owned fields (base/owned_fields.h), in
// their order, to the 512 bytes of one record.  `description` is the
// description to apply (empty for none).  A field is written when it is
// empty in the record, or always with -f; one of Rule::kAlways whenever
// its option was given.
// A tab in a text written becomes a space; a text longer than its field is
// cut, and the blanks the cut leaves at its end are dropped.  Returns what
// each rule did.
RulesOutcome apply_update_rules(const RunSettings& settings,
                                std::string_view description, uint8_t* record);

// The rows whose rules may write a record in a run, in their order: those
// whose option has a value, and the description's, whose value may come
// with each record.  A pass settles them once, for the rules of each
// record.
struct RuleRows {
  size_t row[kOwnedFieldCount] = {};
  size_t count = 0;
};
RuleRows rows_with_values(const RunSettings& settings);

// As apply_update_rules(), over the rows `rows` settled for `settings`.
// When `before` is given, the record's 512 bytes as they were are copied
// there before a rule first writes it; where none writes (outcome.wrote
// false), `before` is left alone, and so is the record.
RulesOutcome apply_update_rules(const RunSettings& settings,
                                const RuleRows& rows,
                                std::string_view description, uint8_t* record,
                                uint8_t* before = nullptr);

// Whether the rules leave `description`, a description to apply, unwritten
// in `record`: its field is filled there, and -f is not given.
bool keeps_description(const RunSettings& settings,
                       std::string_view description, const uint8_t* record);

// The single-area pass's own rule, after the update rules: each text field
// that ends with a NUL in that pass (OwnedField::nul_in_one_area) and that
// was given a value, `description` for the description, gets a NUL in its
// last byte, whether or not its rule wrote the field.
void end_given_texts(const RunSettings& settings, std::string_view description,
                     uint8_t* record);
