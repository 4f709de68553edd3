/*
 * Opens the configuration file and runs one of two passes over its records. Both read through a
 * RecordReader and change a copy in memory with apply_update_rules(). The single-area pass then
 * writes its record straight to the file, while the all-areas pass hands changed records to a
 * RecordWriter, which has to be flushed at the end. Failures are printed where they happen and
 * passed up as false.
 */
#include "areas/update.h"

#include <cstdio>

#include "areas/record_io.h"
#include "cli/text.h"
#include "desclist/desc_list.h"
#include "platform/console.h"

namespace {

// One less than the 13 bytes of kQwkTag, so put_text() leaves room for a closing NUL.
constexpr size_t kQwkCapacity = 12;

bool field_open(const RunSettings& s, bool empty) {
  return s.forced_write || empty;
}

bool report_io(const char* what, const RunSettings& s, const std::string& err) {
  std::fprintf(platform::out(), "\nError %s %s: %s\n", what,
               s.config_path.c_str(), err.c_str());
  return false;
}

// Stops at the first record whose tag matches; later records with the same tag stay as they are.
bool single_area_pass(const RunSettings& s, platform::ByteFile& config,
                      const DescList* list) {
  std::FILE* out = platform::out();
  RecordReader reader(config);
  AreaRecord record;
  uint64_t offset;
  std::string err;
  for (;;) {
    platform::ReadResult r = reader.next(&record, &offset, &err);
    if (r == platform::ReadResult::kError) {
      return report_io("reading", s, err);
    }
    if (r == platform::ReadResult::kShort) {
      std::fprintf(out, "\nUnable to locate tag %s in config file %s\n",
                   s.search_tag.c_str(), s.config_path.c_str());
      return false;
    }
    if (equal_ignoring_case(s.search_tag, get_text(record, kTag))) {
      break;
    }
  }

  std::string_view description = s.forced_description;
  // The lookup comes before any write, so a tag missing from the list leaves the file untouched.
  if (list && !find_description(*list, s.search_tag, &description)) {
    std::fprintf(out, "\nUnable to locate tag %s in descriptions file %s\n",
                 s.search_tag.c_str(), s.list_path.c_str());
    return false;
  }
  // The result is not needed, as the record is written back either way.
  apply_update_rules(s, description, &record);
  // This pass ends both texts it was given a value for, whether or not the
  // rule copied it.
  if (!description.empty()) {
    // The description field is 70 bytes wide, so this zeroes byte 69 and leaves at most 69
    // characters.
    record.bytes[kDescription.offset + kDescription.width - 1] = 0;
  }
  if (!s.origin_line.empty()) {
    record.bytes[kOrigin.offset + kOrigin.width - 1] = 0;
  }
  // The loop ended without another read, so `offset` still belongs to the matched record.
  if (!config.write_at(offset, record.bytes, kRecordSize, &err)) {
    return report_io("writing", s, err);
  }
  return true;
}

bool all_areas_pass(const RunSettings& s, platform::ByteFile& config,
                    const DescList* list) {
  std::FILE* out = platform::out();
  RecordReader reader(config);
  RecordWriter writer(config);
  AreaRecord record;
  uint64_t offset;
  std::string err;
  std::fputs("\n", out);
  for (;;) {
    platform::ReadResult r = reader.next(&record, &offset, &err);
    if (r != platform::ReadResult::kFull) {
      // Kept apart from `err`, which may hold the read error reported further down. The flush
      // comes first so that records changed before a failed read still reach the file.
      std::string write_err;
      if (!writer.flush(&write_err)) {
        return report_io("writing", s, write_err);
      }
      if (r == platform::ReadResult::kError) {
        return report_io("reading", s, err);
      }
      return true;
    }
    // A view into `record`, good only until the next read overwrites it.
    std::string_view tag = get_text(record, kTag);
    std::string tag_shown = shown(tag.substr(0, 33));
    // The carriage return lets each tag overwrite the one before, and padding to 33 columns wipes
    // a longer one. A tag with a description ends its line and stays on screen.
    std::fprintf(out, "\r%-33s", tag_shown.c_str());
    platform::flush_progress();

    std::string_view description;
    if (list && find_description(*list, tag, &description)) {
      std::fprintf(out, " <- %-40s\n",
                   shown(description.substr(0, 40)).c_str());
      platform::flush_progress();
    }
    // The writer sees a record only when a rule wrote into it.
    if (apply_update_rules(s, description, &record) &&
        !writer.put(offset, record, &err)) {
      return report_io("writing", s, err);
    }
  }
}

}  // namespace

bool open_config_file(const RunSettings& s, platform::ByteFile* config) {
  std::string found;
  std::string err;
  if (!platform::find_file(s.config_name, &found) ||
      !config->open_existing(found, &err)) {
    std::fprintf(platform::out(),
                 "\nUnable to open %s LORA message areas configuration file.\n",
                 s.config_path.c_str());
    return false;
  }
  return true;
}

// Each rule but the flags needs a value in the settings, where 0 or an empty text means none, and
// a field that field_open() allows.
bool apply_update_rules(const RunSettings& s, std::string_view description,
                        AreaRecord* r) {
  bool changed = false;
  if (!description.empty() && field_open(s, text_empty(*r, kDescription))) {
    put_text(r, kDescription, description, kDescriptionCapacity);
    changed = true;
  }
  if (!s.origin_line.empty() && field_open(s, text_empty(*r, kOrigin))) {
    put_text(r, kOrigin, s.origin_line, kOriginCapacity);
    changed = true;
  }
  if (s.fill_qwk && field_open(s, text_empty(*r, kQwkTag))) {
    // The area's own tag is the source, cut to 12 characters if longer.
    put_text(r, kQwkTag, get_text(*r, kTag), kQwkCapacity);
    changed = true;
  }
  if (s.max_messages != 0 && field_open(s, get_u16(*r, kMaxMessages) == 0)) {
    put_u16(r, kMaxMessages, uint16_t(s.max_messages));
    changed = true;
  }
  if (s.max_age != 0 && field_open(s, get_u16(*r, kMaxAge) == 0)) {
    put_u16(r, kMaxAge, uint16_t(s.max_age));
    changed = true;
  }
  if (s.read_level != 0 && field_open(s, get_u8(*r, kReadLevel) == 0)) {
    put_u8(r, kReadLevel, s.read_level);
    changed = true;
  }
  if (s.write_level != 0 && field_open(s, get_u8(*r, kWriteLevel) == 0)) {
    put_u8(r, kWriteLevel, s.write_level);
    changed = true;
  }
  // Flags skip field_open(): once given, they replace the old ones even without forced_write.
  if (s.flags_given) {
    uint8_t area = get_u8(*r, kAreaAttributes);
    // Clears the three flags and keeps the other bits: 0x1D becomes 0x01, and with only flag_p set
    // the result is 0x05.
    area &= uint8_t(~(kAreaFlagP | kAreaFlagV | kAreaFlagA));
    area |= (s.flag_p ? kAreaFlagP : 0) | (s.flag_v ? kAreaFlagV : 0) |
            (s.flag_a ? kAreaFlagA : 0);
    put_u8(r, kAreaAttributes, area);
    uint8_t extra = get_u8(*r, kExtraAttributes);
    extra = uint8_t((extra & ~kExtraFlagG) | (s.flag_g ? kExtraFlagG : 0));
    put_u8(r, kExtraAttributes, extra);
    changed = true;
  }
  return changed;
}

bool run_update_phase(const RunSettings& s, platform::ByteFile& config,
                      const DescList* list) {
  if (!s.search_tag.empty()) {
    return single_area_pass(s, config, list);
  }
  return all_areas_pass(s, config, list);
}
