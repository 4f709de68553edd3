// What an update changed in one record, field by field, for the preview.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FieldChange {
  const char* field;   // as the preview names it: "description", ...
  std::string before;  // texts quoted, as the file holds them; levels by
  std::string after;   // name, flags as the summary has them
};

// The owned fields whose bytes differ between the records `before` and
// `after`: those that hold a text first, then the others, each in the
// table's order.  Texts are left in the board's code page, for the caller
// to show.
std::vector<FieldChange> field_changes(const uint8_t* before,
                                       const uint8_t* after);

// Whether the records `a` and `b` differ in a byte, or a bit, that no owned
// field holds: in what the board's own setup writes.
bool others_differ(const uint8_t* a, const uint8_t* b);
