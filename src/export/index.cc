/*
 * Rebuilds the area index and, when `write_squish` is set, the Squish area list from the records
 * of the configuration file. rebuild_derived_files() has collect() read the records once: the
 * index entries gather in a string, while the Squish lines go straight to their replacement file.
 * The index is written and committed only after the last record was read, and the Squish list is
 * committed after the index. A failure up to and including the index's commit abandons both; a
 * later one leaves the new index in place.
 */
#include "export/index.h"

#include <cstdio>
#include <cstring>

#include "areas/record_io.h"
#include "cli/text.h"
#include "export/squish.h"
#include "platform/console.h"

namespace {

// Covers bytes 5 to 16 of the entry; byte 17 is never copied to and stays 0, so a 12-character tag
// still ends in a NUL.
constexpr size_t kIndexQwkWidth = 12;

bool report_io(const char* what, const std::string& name,
               const std::string& err) {
  std::fprintf(platform::out(), "\nError %s %s: %s\n", what, name.c_str(),
               err.c_str());
  return false;
}

// Reads every whole record, collecting its index entry and its Squish
// lines.  Returns false when it reported a problem.
bool collect(const RunSettings& s, platform::ByteFile& config,
             DerivedFiles* files, std::string* entries) {
  RecordReader reader(config);
  AreaRecord record;
  uint64_t offset;
  std::string err;
  for (;;) {
    platform::ReadResult r = reader.next(&record, &offset, &err);
    if (r == platform::ReadResult::kError) {
      return report_io("reading", s.config_path, err);
    }
    if (r == platform::ReadResult::kShort) {
      // A short read is the normal end: a piece of a record there gets no entry and no message.
      return true;
    }
    IndexEntry entry = make_index_entry(record);
    entries->append(reinterpret_cast<const char*>(entry.bytes),
                    kIndexEntrySize);
    if (files->write_squish) {
      for (const std::string& line : squish_lines(record)) {
        if (!files->squish.write_line(line, &err)) {
          return report_io("writing", s.squish_path, err);
        }
      }
    }
  }
}

}  // namespace

IndexEntry make_index_entry(const AreaRecord& r) {
  IndexEntry e = {};
  e.bytes[0] = get_u8(r, kReadLevel);
  std::memcpy(e.bytes + 1, r.bytes + kReadExtra.offset, kReadExtra.width);
  std::string_view qwk = get_text(r, kQwkTag);
  std::memcpy(e.bytes + 5, qwk.data(),
              qwk.size() < kIndexQwkWidth ? qwk.size() : kIndexQwkWidth);
  std::memcpy(e.bytes + 18, r.bytes + kAreaNumber.offset, 2);
  std::memcpy(e.bytes + 20, r.bytes + kAuxWord.offset, 2);
  return e;
}

bool derive_index_path(const std::string& config_path,
                       std::string* index_path) {
  size_t slash = config_path.rfind('/');
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = config_path.rfind('.');
  // In "/bbs.d/areas" the name starts at 7 and the last dot is at 4, so the dot is the folder's
  // and `index_path` stays untouched.
  if (dot == std::string::npos || dot < name_start) {
    return false;
  }
  *index_path = config_path.substr(0, dot) + ".IDX";
  return true;
}

bool rebuild_derived_files(const RunSettings& s, platform::ByteFile& config,
                           DerivedFiles* files) {
  std::FILE* out = platform::out();
  std::fprintf(out, "\r%-79s\nWriting Index. . .", "");
  if (files->write_squish) {
    std::fprintf(out, " (& writing %s). . .", s.squish_path.c_str());
  }
  std::fflush(out);

  std::string entries;
  std::string err;
  bool index_ok = collect(s, config, files, &entries);
  if (index_ok && (!files->index.write(entries, &err) ||
                   !files->index.commit(&err))) {
    index_ok = report_io("writing", files->index_path, err);
  }
  if (!index_ok) {
    files->index.abandon();
    if (files->write_squish) {
      files->squish.abandon();
      std::fprintf(out, "\nSquish area list %s left as it was.\n",
                   s.squish_path.c_str());
    }
    return false;
  }
  if (files->write_squish && !files->squish.commit(&err)) {
    report_io("writing", s.squish_path, err);
    // The index is already replaced here. The message below is true only while the old list is
    // still in place, hence the question.
    if (!files->squish.replaced()) {
      files->squish.abandon();
      std::fprintf(out, "\nSquish area list %s left as it was.\n",
                   s.squish_path.c_str());
    }
    return false;
  }
  std::fputs(" Done.\n", out);
  return true;
}
