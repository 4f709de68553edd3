#include "export/index.h"

#include <cstdio>
#include <cstring>

#include "areas/record_io.h"
#include "cli/text.h"
#include "export/squish.h"
#include "platform/console.h"

namespace {

constexpr size_t kIndexQwkWidth = 12;

bool report_io(const char* what, const std::string& name,
               const std::string& err) {
  std::fprintf(platform::out(), "\nError %s %s: %s\n", what, name.c_str(),
               err.c_str());
  return false;
}

// The Squish area list of this run, while it is being written.
struct SquishList {
  const RunSettings& settings;
  platform::ReplacementFile file;
  bool open = false;

  // Drops what was written so far; the list on disk stays as it was.
  void leave_as_it_was() {
    if (open) {
      file.abandon();
      open = false;
      std::fprintf(platform::out(), "\nSquish area list %s left as it was.\n",
                   settings.squish_path.c_str());
    }
  }
};

void open_squish_list(SquishList* list) {
  const RunSettings& s = list->settings;
  std::string target;
  std::string err;
  if (platform::find_new_file(s.squish_name, &target) &&
      list->file.create(target, &err)) {
    list->open = true;
    std::fprintf(platform::out(), " (& writing %s). . .", s.squish_path.c_str());
  } else {
    std::fprintf(platform::out(), " (unable to open %s). . .",
                 s.squish_path.c_str());
  }
}

// Reads every whole record, collecting its index entry and writing its
// Squish lines.  Returns false when it reported a problem.
bool collect_entries(const RunSettings& s, platform::ByteFile& config,
                     SquishList* squish, std::string* entries) {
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
      return true;
    }
    IndexEntry entry = make_index_entry(record);
    entries->append(reinterpret_cast<const char*>(entry.bytes),
                    kIndexEntrySize);
    if (squish->open) {
      for (const std::string& line : squish_lines(record)) {
        if (!squish->file.write_line(line, &err)) {
          return report_io("writing", s.squish_path, err);
        }
      }
    }
  }
}

bool open_index(const std::string& index_name, const std::string& index_path,
                platform::ByteFile* index) {
  std::string found;
  std::string err;
  if (!platform::find_file(index_name, &found) ||
      !index->open_existing(found, &err)) {
    std::fprintf(platform::out(), "\nUnable to open %s index file.\n",
                 index_path.c_str());
    return false;
  }
  return true;
}

bool write_index(platform::ByteFile& index, const std::string& index_path,
                 const std::string& entries) {
  std::string err;
  // Entries beyond the last record would describe areas that are gone.
  if (!index.write_at(0, entries.data(), entries.size(), &err) ||
      !index.truncate(entries.size(), &err) || !index.sync(&err) ||
      !index.close(&err)) {
    return report_io("writing", index_path, err);
  }
  return true;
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
  if (dot == std::string::npos || dot < name_start) {
    return false;
  }
  *index_path = config_path.substr(0, dot) + ".IDX";
  return true;
}

bool rebuild_derived_files(const RunSettings& s, platform::ByteFile& config) {
  std::FILE* out = platform::out();
  std::fprintf(out, "\r%-79s\nWriting Index. . .", "");
  SquishList squish{s, {}, false};
  bool squish_ok = true;
  if (!s.squish_path.empty()) {
    open_squish_list(&squish);
    squish_ok = squish.open;
  }
  std::fflush(out);

  std::string index_path;
  std::string index_name;
  if (!derive_index_path(s.config_path, &index_path) ||
      !derive_index_path(s.config_name, &index_name)) {
    std::fprintf(out, "\nUnable to open %s. Please notify author.\n",
                 s.config_path.c_str());
    squish.leave_as_it_was();
    return false;
  }

  platform::ByteFile index;
  std::string entries;
  if (!open_index(index_name, index_path, &index) ||
      !collect_entries(s, config, &squish, &entries) ||
      !write_index(index, index_path, entries)) {
    squish.leave_as_it_was();
    return false;
  }
  if (squish.open) {
    std::string err;
    if (!squish.file.commit(&err)) {
      report_io("writing", s.squish_path, err);
      squish.leave_as_it_was();
      return false;
    }
    squish.open = false;
  }
  std::fputs(" Done.\n", out);
  return squish_ok;
}
