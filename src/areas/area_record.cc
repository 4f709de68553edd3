/*
 * Reads and writes texts in fixed-width record fields, padding short ones with NUL bytes.
 */
#include "areas/area_record.h"

#include <cstring>

std::string_view get_text(const AreaRecord& r, Field f) {
  const char* start = reinterpret_cast<const char*>(r.bytes + f.offset);
  const void* nul = std::memchr(start, 0, f.width);
  size_t length = nul ? size_t(static_cast<const char*>(nul) - start) : f.width;
  return std::string_view(start, length);
}

void put_text(AreaRecord* r, Field f, std::string_view text, size_t max_chars) {
  size_t n = text.size() < max_chars ? text.size() : max_chars;
  // A text as wide as its field leaves no NUL, which get_text() allows for.
  if (n > f.width) {
    n = f.width;
  }
  std::memcpy(r->bytes + f.offset, text.data(), n);
  std::memset(r->bytes + f.offset + n, 0, f.width - n);
}
