/*
 * Compares a file on disk with bytes held in memory, so that a caller can tell whether writing
 * them would change anything. The sizes are compared first, and the contents are read only when
 * those agree.
 */
#include "output_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
  bool same;
  return !same_as_bytes(file, bytes, &same) && same;
}

Problem same_as_bytes(platform::ByteFile& file, std::string_view bytes,
                      bool* same) {
  *same = file.size() == bytes.size();
  constexpr size_t kPiece = 1 << 16;
  std::vector<uint8_t> piece(kPiece);
  // With 70000 bytes the pieces are 65536 and 4464; a read shorter than expected, as when the file
  // shrank meanwhile, counts as a difference.
  for (uint64_t at = 0; *same && at < file.size(); at += kPiece) {
    size_t got;
    if (Problem p = file.read_some(at, piece.data(), kPiece, &got)) {
      return p;
    }
    *same = got == std::min<uint64_t>(kPiece, bytes.size() - at) &&
            std::memcmp(piece.data(), bytes.data() + at, got) == 0;
  }
  return {};
}
