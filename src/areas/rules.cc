#include "areas/rules.h"

#include <cstring>
#include <iterator>

#include "record/coding.h"

namespace {

// The width picks the test: one or two bytes are empty when their number is 0, a wider field when
// its first byte is 0, whatever follows it.
bool empty_in(const uint8_t* r, const OwnedField& f) {
  switch (f.field.width) {
    case 1:
      return decode_u8(r, f.field) == 0;
    case 2:
      return decode_u16(r, f.field) == 0;
    default:
      return r[f.field.offset] == 0;
  }
}

// The text as it goes into the field: `text`, or when longer than the
// field's capacity, cut to it (*cut) without the blanks the cut leaves.
std::string_view fitted(Field field, std::string_view text, bool* cut) {
  *cut = text.size() > field.capacity();
  if (*cut) {
    text = text.substr(0, field.capacity());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    }
  }
  return text;
}

// A text as the board gets it: a tab would show as a glyph in its menus,
// and a text cut to the field's capacity loses the blanks the cut leaves
// at its end.  The field past the text is NULs, so only the text is looked
// at for tabs.  Returns whether the text was cut.
bool put_text(uint8_t* r, Field field, std::string_view text, bool tabs) {
  bool cut;
  text = fitted(field, text, &cut);
  encode_text(r, field, text, field.capacity());
  if (tabs) {
    uint8_t* at = r + field.offset;
    uint8_t* end = at + text.size();
    while (at < end) {
      auto* tab =
          static_cast<uint8_t*>(std::memchr(at, '\t', size_t(end - at)));
      if (!tab) {
        break;
      }
      *tab = ' ';
      at = tab + 1;
    }
  }
  return cut;
}

// The value the row would write, and whether there is one.
bool has_value(const OwnedField& f, const FieldValue& v,
               std::string_view description) {
  switch (f.kind) {
    case ValueKind::kText:
      return !(f.source == Source::kDescription ? description : v.text).empty();
    case ValueKind::kNumber:
    case ValueKind::kLevel:
      return v.number != 0;
    case ValueKind::kFlags:
    case ValueKind::kSwitch:
      // Flags and switches go by `given`, since a flags value of 0 is a real one: it clears every
      // listed bit.
      return v.given;
  }
  return false;
}

// Writes the row's value; returns whether a text was cut to the field.
bool write_field(const OwnedField& f, const FieldValue& v,
                 std::string_view description, uint8_t* r) {
  switch (f.kind) {
    case ValueKind::kText:
      return put_text(r, f.field,
                      f.source == Source::kDescription ? description : v.text,
                      true);
    case ValueKind::kSwitch:  // from the area's own tag, which it leaves
      return put_text(r, f.field, decode_text(r, kTag), false);
    case ValueKind::kNumber:
      encode_u16(r, f.field, uint16_t(v.number));
      break;
    case ValueKind::kLevel:
      encode_u8(r, f.field, uint8_t(v.number));
      break;
    case ValueKind::kFlags:
      // Every other bit of the two bytes keeps its value.
      for (size_t i = 0; i < kFlagCount; ++i) {
        const FlagBit& bit = kFlagBits[i];
        uint8_t byte = decode_u8(r, bit.byte) & uint8_t(~bit.mask);
        encode_u8(r, bit.byte, byte | ((v.number >> i) & 1 ? bit.mask : 0));
      }
      break;
  }
  return false;
}

// The rows whose rule may keep a value out write their field alone: the
// flags, whose bits lie beyond their field, are written whenever given.
constexpr bool only_fields_kept() {
  for (const OwnedField& f : kOwnedFields) {
    bool apart = f.field.end() <= kTag.offset || f.field.offset >= kTag.end();
    if ((f.kind == ValueKind::kFlags && f.rule != Rule::kAlways) ||
        (f.kind == ValueKind::kSwitch && !apart)) {
      return false;
    }
  }
  return true;
}
static_assert(only_fields_kept(),
              "a kept value is found by its field's bytes, and a tag copied "
              "is read where no field is written");

// Whether the rule of row `f`, which has a value, writes it into `record`.
bool writes_value(const RunSettings& s, const OwnedField& f,
                  const uint8_t* record) {
  return f.rule == Rule::kAlways || s.forced_write || empty_in(record, f);
}

// Whether the field of row `f` holds other bytes than writing its value
// would leave there: a value kept out, not one already as asked.  Where
// the bytes it would write are not plain, the value is written in place,
// and the field's bytes put back after.
bool holds_other(const OwnedField& f, const FieldValue& v,
                 std::string_view description, uint8_t* r) {
  uint8_t* at = r + f.field.offset;
  // A number or a level is its bytes; a text its bytes, then NULs to the
  // field's end, unless a tab in it is to become a space.
  switch (f.kind) {
    case ValueKind::kNumber:
      return decode_u16(r, f.field) != uint16_t(v.number);
    case ValueKind::kLevel:
      return decode_u8(r, f.field) != uint8_t(v.number);
    case ValueKind::kText:
    case ValueKind::kSwitch: {
      bool text_kind = f.kind == ValueKind::kText;
      std::string_view given = !text_kind ? decode_text(r, kTag)
                               : f.source == Source::kDescription ? description
                                                                  : v.text;
      bool cut;
      std::string_view text = fitted(f.field, given, &cut);
      if (text_kind && text.find('\t') != std::string_view::npos) {
        break;
      }
      static constexpr uint8_t kNuls[kRecordSize] = {};
      return std::memcmp(at, text.data(), text.size()) != 0 ||
             std::memcmp(at + text.size(), kNuls,
                         f.field.width - text.size()) != 0;
    }
    case ValueKind::kFlags:
      break;
  }
  uint8_t held[kRecordSize];
  std::memcpy(held, at, f.field.width);
  write_field(f, v, description, r);
  bool other = std::memcmp(held, at, f.field.width) != 0;
  std::memcpy(at, held, f.field.width);
  return other;
}

}  // namespace

RuleRows rows_with_values(const RunSettings& s) {
  RuleRows rows;
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    const OwnedField& f = kOwnedFields[i];
    if (f.source == Source::kDescription || has_value(f, s.fields[i], "")) {
      rows.row[rows.count++] = i;
    }
  }
  return rows;
}

RulesOutcome apply_update_rules(const RunSettings& s, const RuleRows& rows,
                                std::string_view description, uint8_t* record,
                                uint8_t* before) {
  RulesOutcome outcome;
  for (size_t k = 0; k < rows.count; ++k) {
    size_t i = rows.row[k];
    const OwnedField& f = kOwnedFields[i];
    const FieldValue& v = s.fields[i];
    if (!has_value(f, v, description)) {
      continue;
    }
    if (writes_value(s, f, record)) {
      if (before && !outcome.wrote) {
        std::memcpy(before, record, kRecordSize);
      }
      outcome.cut[i] = write_field(f, v, description, record);
      outcome.wrote = true;
    } else {
      outcome.kept[i] = holds_other(f, v, description, record);
    }
  }
  return outcome;
}

RulesOutcome apply_update_rules(const RunSettings& s,
                                std::string_view description, uint8_t* record) {
  return apply_update_rules(s, rows_with_values(s), description, record);
}

bool keeps_description(const RunSettings& s, std::string_view description,
                       const uint8_t* record) {
  const OwnedField& f = kOwnedFields[kDescriptionRow];
  return !description.empty() && !writes_value(s, f, record);
}

void end_given_texts(const RunSettings& s, std::string_view description,
                     uint8_t* record) {
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    const OwnedField& f = kOwnedFields[i];
    if (f.nul_in_one_area && has_value(f, s.fields[i], description)) {
      // This costs a text that fills the whole width its last character, even one the rules left
      // alone.
      record[f.field.end() - 1] = 0;
    }
  }
}
