// A walk over the table of the fields the tool sets (base/owned_fields.h):
// for every row, a run of the built binary given only that row's option
// changes exactly that row's bytes of each record it applies to, and shows
// the value in the summary, the preview and the listing; and a value of the
// row's kind that the tool cannot use is refused with every file as it was.
// The values are kept per kind of value, so that a row added to the table is
// walked as it is added, and a row of a new kind fails here until its kind
// has values of its own.
#include "base/owned_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "record/coding.h"
#include "test_util.h"

namespace {

// What a run should leave in one byte of a record: the bits of `mask` as
// in `value`.
struct ExpectedBits {
  size_t offset;
  uint8_t mask;
  uint8_t value;
};

// The text `text` in `field`, NUL-filled to its end.
std::vector<ExpectedBits> text_bytes(Field field, const std::string& text) {
  std::vector<ExpectedBits> bits;
  for (size_t k = 0; k < field.width; ++k) {
    bits.push_back(
        {field.offset + k, 0xFF, uint8_t(k < text.size() ? text[k] : '\0')});
  }
  return bits;
}

// A value of one kind, good and bad, and what each should bring.
struct KindValues {
  ValueKind kind;
  std::string good;     // joined to the option's letter
  std::string summary;  // the summary's value for it
  // The listing's cell for it, from the record before the run.
  std::function<std::string(const OwnedField&, const uint8_t*)> listed;
  // The row's bytes of a record after the run, from the record before it.
  std::function<std::vector<ExpectedBits>(const OwnedField&, const uint8_t*)>
      written;
  std::string bad;         // joined to the option's letter
  const char* bad_locale;  // the locale the bad value is given in
  std::function<std::string(const OwnedField&)> refusal;  // on stderr
};

std::function<std::string(const OwnedField&, const uint8_t*)> fixed(
    const char* cell) {
  return [cell](const OwnedField&, const uint8_t*) { return cell; };
}

const std::string kLevels = " must be one of T D L N W P F E C A S H\n";

const KindValues kKindValues[] = {
    {ValueKind::kText, "Walked text", "Walked text", fixed("Walked text"),
     [](const OwnedField& f, const uint8_t*) {
       return text_bytes(f.field, "Walked text");
     },
     "Caf\xe2\x82\xac", "C.UTF-8",
     [](const OwnedField& f) {
       return "\n" + std::string(f.name) +
              " holds a character code page 437 lacks: \xe2\x82\xac\n";
     }},
    {ValueKind::kNumber, "1234", "1234", fixed("1234"),
     [](const OwnedField& f, const uint8_t*) {
       std::vector<ExpectedBits> bits;
       for (size_t k = 0; k < f.field.width; ++k) {  // little-endian
         bits.push_back({f.field.offset + k, 0xFF, uint8_t(1234 >> (8 * k))});
       }
       return bits;
     },
     "12abc", "C",
     [](const OwnedField& f) {
       return "\n" + std::string(f.name) + " must be from 0 to 32767\n";
     }},
    {ValueKind::kLevel, "s", "Sysop", fixed("S"),
     [](const OwnedField& f, const uint8_t*) {
       return std::vector<ExpectedBits>{{f.field.offset, 0xFF, 0xB0}};
     },
     "Z", "C",
     [](const OwnedField& f) { return "\n" + std::string(f.name) + kLevels; }},
    // V given beside P is dropped: P wins over V.
    {ValueKind::kFlags, "pvg", "P+ V- A- G+", fixed("P--G"),
     [](const OwnedField&, const uint8_t*) {
       return std::vector<ExpectedBits>{{168, 0x04, 0x04},
                                        {168, 0x08, 0x00},
                                        {168, 0x10, 0x00},
                                        {463, 0x01, 0x01}};
     },
     "pX", "C",
     [](const OwnedField& f) {
       return "\n" + std::string(f.name) +
              " take only the letters P, V, A and G\n";
     }},
    // Filled from the area's own tag, as far as the field holds it.
    {ValueKind::kSwitch, "", "Filled",
     [](const OwnedField& f, const uint8_t* before) {
       return std::string(decode_text(before, kTag))
           .substr(0, f.field.capacity());
     },
     [](const OwnedField& f, const uint8_t* before) {
       std::string tag(decode_text(before, kTag));
       return text_bytes(f.field, tag.substr(0, f.field.capacity()));
     },
     "x", "C",
     [](const OwnedField& f) {
       return std::string("\n?? -") + f.letter +
              "x not recognized\n\nNothing done: an argument was not "
              "recognized.\n";
     }},
};

const KindValues* values_of(ValueKind kind) {
  for (const KindValues& v : kKindValues) {
    if (v.kind == kind) {
      return &v;
    }
  }
  return nullptr;
}

// The board the rows are walked on: an area with none of the fields filled,
// one with all of them filled (so every run gives -f), and a third; every
// byte the tool does not own holds a pattern.
std::vector<AreaRecord> walk_records() {
  RecordFields empty = empty_area();
  empty.tag = "WALK.EMPTY";
  empty.area_number = 1;
  RecordFields full = full_area();
  full.tag = "WALK.FULL.AREA.WITH.A.LONG.TAG";
  full.area_number = 2;
  RecordFields other = empty_area();
  other.tag = "WALK.OTHER";
  other.area_number = 3;
  other.extra_attributes = 0x01;
  return {make_record(empty), make_record(full), make_record(other)};
}
const char kSearchTag[] = "-aWALK.FULL.AREA.WITH.A.LONG.TAG";
const size_t kTaggedRecord = 1;

struct WalkBoard {
  TempDir dir;
  std::vector<AreaRecord> records = walk_records();
  WalkBoard() {
    write_file(dir.file("SYSMSG.DAT"), records_bytes(records));
    write_file(dir.file("SYSMSG.IDX"), "");
  }
};

// The arguments that give row `f` the value `value`, and the search tag
// when the row needs it: a description typed needs one.
std::vector<std::string> row_args(const OwnedField& f,
                                  const std::string& value) {
  std::vector<std::string> args = {"-cSYSMSG.DAT", "-f",
                                   std::string("-") + f.letter + value};
  if (f.source == Source::kDescription) {
    args.push_back(kSearchTag);
  }
  return args;
}

// Checks that `after` holds the bits `expected` and, everywhere else, the
// bytes of `before`.
void expect_only(const std::vector<ExpectedBits>& expected,
                 const uint8_t* before, const uint8_t* after,
                 const std::string& name) {
  std::map<size_t, ExpectedBits> owned;  // by offset, the bits merged
  for (const ExpectedBits& e : expected) {
    ExpectedBits& o =
        owned.try_emplace(e.offset, ExpectedBits{e.offset, 0, 0}).first->second;
    o.mask |= e.mask;
    o.value |= e.value & e.mask;
  }
  for (size_t i = 0; i < kRecordSize; ++i) {
    auto it = owned.find(i);
    uint8_t mask = it == owned.end() ? 0 : it->second.mask;
    uint8_t value = it == owned.end() ? 0 : it->second.value;
    ASSERT_EQ(after[i] & ~mask & 0xFF, before[i] & ~mask & 0xFF)
        << name << ": a byte the row does not own changed, offset " << i;
    ASSERT_EQ(after[i] & mask, value)
        << name << ": the row's byte at offset " << i;
  }
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Word `column` of a listing line; the last column is the rest of the line.
std::string cell(const std::vector<std::string>& words, size_t column,
                 bool last) {
  std::string text;
  for (size_t i = column; i < words.size() && (last || i == column); ++i) {
    text += (i == column ? "" : " ") + words[i];
  }
  return text;
}

TEST(OwnedFields, EveryRowIsParsedCheckedWrittenAndShown) {
  ASSERT_GT(std::size(kOwnedFields), 0u);
  for (const OwnedField& f : kOwnedFields) {
    std::string name = std::string("row -") + f.letter;
    const KindValues* v = values_of(f.kind);
    if (!v) {
      ADD_FAILURE() << name << ": its kind of value (" << int(f.kind)
                    << ") has no values in this test; give it some";
      continue;
    }
    bool one_area = f.source == Source::kDescription;

    // The preview names the field and no other.
    {
      WalkBoard board;
      std::vector<std::string> args = row_args(f, v->good);
      args.push_back("-n");
      RunResult r = run_binary(board.dir.path(), args, "");
      EXPECT_EQ(r.status, 0) << name << ": " << r.errors;
      std::string line = std::string("\n  ") + f.preview + ": ";
      EXPECT_NE(r.output.find(line), std::string::npos)
          << name << ": the preview\n"
          << r.output;
      for (const OwnedField& other : kOwnedFields) {
        if (&other != &f) {
          EXPECT_EQ(r.output.find(std::string("\n  ") + other.preview + ": "),
                    std::string::npos)
              << name << ": the preview names " << other.preview;
        }
      }
    }

    // The run writes the row's bytes of each record it applies to, and
    // nothing else.
    WalkBoard board;
    RunResult r = run_binary(board.dir.path(), row_args(f, v->good), "y");
    ASSERT_EQ(r.status, 0) << name << ": " << r.errors;
    EXPECT_EQ(r.errors, "") << name;
    EXPECT_NE(
        r.output.find("\n" + std::string(f.label) + ": " + v->summary + "\n"),
        std::string::npos)
        << name << ": the summary\n"
        << r.output;
    std::string dat = read_file(board.dir.file("SYSMSG.DAT"));
    ASSERT_EQ(dat.size(), board.records.size() * kRecordSize) << name;
    bool changed = false;
    for (size_t k = 0; k < board.records.size(); ++k) {
      const uint8_t* before = board.records[k].bytes;
      const uint8_t* after =
          reinterpret_cast<const uint8_t*>(dat.data()) + k * kRecordSize;
      std::string record = name + ", record " + std::to_string(k);
      bool applies = !one_area || k == kTaggedRecord;
      std::vector<ExpectedBits> expected;
      if (applies) {
        expected = v->written(f, before);
      }
      expect_only(expected, before, after, record);
      changed |= std::memcmp(before, after, kRecordSize) != 0;
    }
    EXPECT_TRUE(changed) << name << ": the run changed no record";

    // The listing shows the value in the row's column: after the area's
    // own four, the columns stand by their places, and the last one takes
    // the rest of the line.
    if (f.column.place > 0) {
      RunResult listing =
          run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
      EXPECT_EQ(listing.status, 0) << name << ": " << listing.errors;
      std::vector<std::vector<std::string>> lines;  // the header first
      for (const std::string& line : split_lines(listing.output)) {
        lines.push_back(words_of(line));
      }
      size_t column = 4;
      bool last = true;
      for (const OwnedField& other : kOwnedFields) {
        column += other.column.place > 0 && other.column.place < f.column.place;
        last &= other.column.place <= f.column.place;
      }
      ASSERT_EQ(lines.size(), board.records.size() + 1) << name;
      EXPECT_EQ(cell(lines[0], column, last), f.column.heading) << name;
      for (size_t k = 0; k < board.records.size(); ++k) {
        if (!one_area || k == kTaggedRecord) {
          EXPECT_EQ(cell(lines[k + 1], column, last),
                    v->listed(f, board.records[k].bytes))
              << name << ", listed record " << k << "\n"
              << listing.output;
        }
      }
    }

    // A value the tool cannot use is refused, and every file stays.
    WalkBoard refused;
    auto files = snapshot(refused.dir);
    RunResult bad = run_binary_in_locale(
        refused.dir.path(), row_args(f, v->bad), "y", v->bad_locale);
    EXPECT_EQ(bad.status, 1) << name << ": " << bad.errors;
    EXPECT_EQ(bad.errors, v->refusal(f)) << name;
    EXPECT_EQ(snapshot(refused.dir), files) << name;
  }
}

}  // namespace
