#include "export/listing.h"

#include <cstdio>

#include "base/access_level.h"
#include "base/text.h"

namespace {

const char kFormat[] = "%5s %-20s %-8s %-6s %s %s %-5s %5s %5s %-12s %s";

std::string or_dash(std::string_view text) {
  return text.empty() ? "-" : shown(text);
}

const char* kind(uint8_t area) {
  bool echo = area & kAreaEchomail;
  bool net = area & kAreaNetmail;
  return echo && net ? "Echo+Net" : echo ? "Echo" : net ? "Net" : "Local";
}

const char* storage(const AreaRecord& r) {
  if (get_u8(r, kAreaAttributes) & kAreaSquish) {
    return "Squish";
  }
  return text_empty(r, kBasePath) ? "-" : "*.MSG";
}

std::string level_letter(uint8_t value) {
  if (value == 0) {
    return "-";
  }
  const AccessLevel* level = access_level_of(value);
  return std::string(1, level ? level->letter : '?');
}

std::string flag_letters(const AreaRecord& r) {
  uint8_t area = get_u8(r, kAreaAttributes);
  std::string letters = "----";
  if (area & kAreaFlagP)
    letters[0] = 'P';
  if (area & kAreaFlagV)
    letters[1] = 'V';
  if (area & kAreaFlagA)
    letters[2] = 'A';
  if (get_u8(r, kExtraAttributes) & kExtraFlagG)
    letters[3] = 'G';
  return letters;
}

std::string line(const char* number, const std::string& tag, const char* kind,
                 const char* storage, const std::string& read,
                 const std::string& write, const std::string& flags,
                 const std::string& messages, const std::string& age,
                 const std::string& qwk, const std::string& description) {
  int n = std::snprintf(nullptr, 0, kFormat, number, tag.c_str(), kind, storage,
                        read.c_str(), write.c_str(), flags.c_str(),
                        messages.c_str(), age.c_str(), qwk.c_str(),
                        description.c_str());
  std::string text(size_t(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), kFormat, number, tag.c_str(), kind,
                storage, read.c_str(), write.c_str(), flags.c_str(),
                messages.c_str(), age.c_str(), qwk.c_str(),
                description.c_str());
  text.resize(size_t(n));
  // No blanks after the last column when the description is empty.
  text.erase(trimmed_trailing(text).size());
  return text + "\n";
}

}  // namespace

std::string listing_header() {
  return line("AREA", "TAG", "KIND", "STORE", "R", "W", "FLAGS", "MSGS", "AGE",
              "QWK", "DESCRIPTION");
}

std::string listing_line(const AreaRecord& r) {
  std::string number = std::to_string(int16_t(get_u16(r, kAreaNumber)));
  return line(number.c_str(), or_dash(get_text(r, kTag)),
              kind(get_u8(r, kAreaAttributes)), storage(r),
              level_letter(get_u8(r, kReadLevel)),
              level_letter(get_u8(r, kWriteLevel)), flag_letters(r),
              std::to_string(int16_t(get_u16(r, kMaxMessages))),
              std::to_string(int16_t(get_u16(r, kMaxAge))),
              or_dash(get_text(r, kQwkTag)), shown(get_text(r, kDescription)));
}
