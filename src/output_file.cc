#include "output_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_file.h"

bool holds_already(platform::Env& env, const OutputFile& r,
                   std::string_view bytes) {
  if (!r.placed || !r.place.exists) {
    return false;
  }
  platform::ByteFile file(env);
  if (file.open(r.place, false)) {
    // Held alone by this run since the checks (Windows): read through the
    // hold.
    return r.file.held_holds(bytes);
  }
  if (file.size() != bytes.size()) {
    return false;
  }
  constexpr size_t kPiece = 1 << 16;
  std::vector<char> piece(kPiece);
  for (uint64_t at = 0; at < bytes.size();) {
    size_t want = size_t(std::min<uint64_t>(kPiece, bytes.size() - at));
    size_t got;
    if (file.read_some(at, piece.data(), want, &got) || got == 0 ||
        std::memcmp(piece.data(), bytes.data() + at, got) != 0) {
      return false;
    }
    at += got;
  }
  return true;
}
