/*
 * Builds a plain text table from area records, one header line and one line per record. The first
 * four columns are fixed here and the others come from kOwnedFields; header and record lines both
 * walk columns(), which keeps headings above their values. Each text becomes a Cell with its own
 * shown width, and line() does the padding and joining. For texts of the file that width is
 * counted on the bytes read, before ShowText runs, because the string it gives back may differ in
 * length.
 */
#include "export/listing.h"

#include <algorithm>
#include <vector>

#include "base/access_level.h"
#include "base/owned_fields.h"
#include "base/text.h"
#include "record/coding.h"

namespace {

struct Cell {
  std::string text;
  int width;           // negative: left-aligned; 0: as it is
  size_t shown_width;  // the characters the text takes on the console
};

// The owned fields' columns, in their places.
std::vector<const OwnedField*> columns() {
  std::vector<const OwnedField*> listed;
  for (const OwnedField& f : kOwnedFields) {
    if (f.column.place > 0) {
      // A place of 0 or less keeps a field out of the table.
      listed.push_back(&f);
    }
  }
  std::sort(listed.begin(), listed.end(),
            [](const OwnedField* a, const OwnedField* b) {
              return a->column.place < b->column.place;
            });
  return listed;
}

const char* kind(uint8_t area) {
  bool echo = area & kAreaEchomail;
  bool net = area & kAreaNetmail;
  return echo && net ? "Echo+Net" : echo ? "Echo" : net ? "Net" : "Local";
}

const char* storage(const uint8_t* r) {
  // The attribute bit is tested first, so an area with the bit set reads "Squish" even when its
  // path is empty.
  if (decode_u8(r, kAreaAttributes) & kAreaSquish) {
    return "Squish";
  }
  return r[kBasePath.offset] == 0 ? "-" : "*.MSG";
}

std::string level_letter(uint8_t value) {
  if (value == 0) {
    return "-";
  }
  const AccessLevel* level = access_level_of(value);
  return std::string(1, level ? level->letter : '?');
}

std::string flag_letters(const uint8_t* r) {
  std::string letters;
  for (const FlagBit& bit : kFlagBits) {
    // A clear flag still takes a character, so each letter keeps its position and the column its
    // width.
    letters += decode_u8(r, bit.byte) & bit.mask ? bit.letter : '-';
  }
  return letters;
}

// A field's cell: "-" for an empty one, but in the last column.
std::string value(const OwnedField& f, const uint8_t* r, ShowText show,
                  size_t* shown_width) {
  std::string text;
  switch (f.kind) {
    case ValueKind::kText:
    case ValueKind::kSwitch: {
      std::string_view raw = decode_text(r, f.field);
      *shown_width = raw.size();
      if (raw.empty() && f.column.width != 0) {
        *shown_width = 1;
        return "-";
      }
      return show(raw);
    }
    case ValueKind::kNumber:
      text = signed_text(r, f.field);
      break;
    case ValueKind::kLevel:
      text = level_letter(decode_u8(r, f.field));
      break;
    case ValueKind::kFlags:
      text = flag_letters(r);
      break;
  }
  *shown_width = text.size();
  return text;
}

std::string line(const std::vector<Cell>& cells) {
  std::string text;
  for (const Cell& c : cells) {
    if (!text.empty()) {
      text += ' ';
    }
    size_t width = size_t(c.width < 0 ? -c.width : c.width);
    // A number 42 in width 5 gets 3 blanks before it. A text wider than its column is not cut: it
    // gets no padding and pushes the rest of the line right. Without the test the unsigned
    // subtraction would wrap.
    size_t pad = c.shown_width < width ? width - c.shown_width : 0;
    if (c.width > 0) {
      text.append(pad, ' ');
    }
    text += c.text;
    if (c.width < 0) {
      text.append(pad, ' ');
    }
  }
  // No blanks after the last column when the description is empty.
  text.erase(trimmed_trailing(text).size());
  return text + "\n";
}

Cell plain(std::string text, int width) {
  // The size is taken before the text is moved into the cell.
  size_t n = text.size();
  return {std::move(text), width, n};
}

}  // namespace

std::string listing_header() {
  std::vector<Cell> cells = {plain("AREA", 5), plain("TAG", -20),
                             plain("KIND", -8), plain("STORE", -6)};
  for (const OwnedField* f : columns()) {
    cells.push_back(plain(f->column.heading, f->column.width));
  }
  return line(cells);
}

std::string listing_line(const uint8_t* r, ShowText show) {
  std::string_view tag = decode_text(r, kTag);
  std::vector<Cell> cells = {
      plain(signed_text(r, kAreaNumber), 5),
      tag.empty() ? plain("-", -20) : Cell{show(tag), -20, tag.size()},
      plain(kind(decode_u8(r, kAreaAttributes)), -8), plain(storage(r), -6)};
  for (const OwnedField* f : columns()) {
    // Left unset because value() writes it on each of its paths.
    size_t width;
    std::string text = value(*f, r, show, &width);
    cells.push_back({std::move(text), f->column.width, width});
  }
  return line(cells);
}
