// Reading records in chunks and writing changed ones back in runs: checked
// against an expectation built byte by byte, without the reader or writer.
#include "record/record_io.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_util.h"

namespace {

// Record k's bytes before and after a change, as the test builds them.
char old_byte(size_t k, size_t i) { return char((k * 31 + i * 7) & 0xFF); }
char new_byte(size_t k, size_t i) { return char(~old_byte(k, i)); }

TEST(RecordWriter, ChangedRecordsLandInPlaceAndNothingElseMoves) {
  struct Pattern {
    const char* name;
    std::function<bool(size_t k, size_t n)> changed;
  } patterns[] = {
      {"all", [](size_t, size_t) { return true; }},
      {"none", [](size_t, size_t) { return false; }},
      {"alternate", [](size_t k, size_t) { return k % 2 == 0; }},
      {"first and last",
       [](size_t k, size_t n) { return k == 0 || k + 1 == n; }},
  };
  // Around the records read, and gathered into one write, at a time.
  const size_t kBatch = kRecordsPerBatch;
  for (size_t n :
       {size_t(0), size_t(1), kBatch - 1, kBatch, kBatch + 1, 2 * kBatch + 1}) {
    for (const Pattern& p : patterns) {
      SCOPED_TRACE(std::to_string(n) + " records, " + p.name);
      std::string before, expected;
      for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < kRecordSize; ++i) {
          before += old_byte(k, i);
          expected += p.changed(k, n) ? new_byte(k, i) : old_byte(k, i);
        }
      }
      std::string tail(511, '\x77');  // a trailing piece is never touched
      before += tail;
      expected += tail;

      TempDir dir;
      write_file(dir.file("SYSMSG.DAT"), before);
      platform::ByteFile file(platform::posix_env());
      std::string err;
      ASSERT_TRUE(file.open_existing(dir.file("SYSMSG.DAT"), &err));
      RecordReader reader(file);
      RecordWriter writer(file);
      AreaRecord record;
      uint64_t offset;
      size_t seen = 0;
      while (reader.next(&record, &offset, &err) ==
             platform::ReadResult::kFull) {
        ASSERT_EQ(offset, seen * kRecordSize);
        ASSERT_EQ(record.bytes[5], uint8_t(old_byte(seen, 5)));
        if (p.changed(seen, n)) {
          for (size_t i = 0; i < kRecordSize; ++i) {
            record.bytes[i] = uint8_t(new_byte(seen, i));
          }
          ASSERT_TRUE(writer.put(offset, record, &err)) << err;
        }
        ++seen;
      }
      ASSERT_TRUE(writer.flush(&err)) << err;
      EXPECT_EQ(seen, n) << "every whole record, and no more";
      EXPECT_EQ(read_file(dir.file("SYSMSG.DAT")), expected);
    }
  }
}

}  // namespace
