/*
 * Checks, before a run changes anything, that a file to be replaced has its room and that an
 * existing area list may be replaced. make_room() really makes the temporary file in a run and
 * otherwise only tests for it; check_area_list() reads the old list line by line.
 */
#include "run_files.h"

#include <errno.h>
#include <string.h>
#include <sys/statvfs.h>

#include <vector>

#include "export/area_list.h"
#include "platform/byte_file.h"

bool make_room(RunMode mode, platform::Env& env, Replaced* r, uint64_t room,
               const struct stat* like, RoomTaken* taken,
               platform::ReplaceStep* step, std::string* folder,
               std::string* err) {
  *folder = r->place.folder_path;
  // In a run, create() takes the room itself, so the sums in `taken` serve only the other modes.
  if (mode == RunMode::kRun) {
    return r->file.create(r->place, room, like, step, err);
  }
  if (!platform::can_replace(env, r->place, step, err)) {
    return false;
  }
  *step = platform::ReplaceStep::kSpace;
  struct statvfs fs;
  // When statvfs() fails, the space check is passed over and only the size limit is tested.
  if (env.statvfs(r->place.at(), &fs) == 0) {
    // Files on one file system share its room: with 100 bytes free, two files of 60 each fit
    // alone, but the second brings the sum to 120 and fails.
    uint64_t& same_fs = (*taken)[fs.f_fsid];
    same_fs += room;
    if (same_fs > uint64_t(fs.f_bavail) * fs.f_frsize) {
      *err = strerror(ENOSPC);
      return false;
    }
  }
  if (room > platform::file_size_limit()) {
    *err = strerror(EFBIG);
    return false;
  }
  return true;
}


// An existing area list holds only the lines of such a list: -s pointed at
// the tosser's own configuration must not replace it.
Problem check_area_list(platform::Env& env, size_t i, const Replaced& r) {
  platform::ByteFile file(env);
  std::string err;
  if (!file.open(r.place, false, &err)) {
    return problem(Msg::kAreaListNotWritten, r.path,
                   kAreaListKinds[i].noun, err);
  }
  constexpr size_t kPiece = 1 << 16;
  std::vector<char> buf(kPiece);
  std::string line;  // its first kPiece bytes are enough to tell
  long number = 1;
  uint64_t at = 0;
  for (;;) {
    size_t got;
    if (!file.read_some(at, buf.data(), kPiece, &got, &err)) {
      return problem(Msg::kErrorReading, r.path, err);
    }
    // A last line without a newline is still in `line` and is checked here; an empty file passes.
    if (got == 0) {
      bool fine = line.empty() || kAreaListFormats[i].is_list_line(line);
      return fine ? Problem{} : problem_with_number(Msg::kNotAreaList, r.path, number);
    }
    at += got;
    for (size_t k = 0; k < got; ++k) {
      if (buf[k] == '\n') {
        if (!kAreaListFormats[i].is_list_line(line)) {
          return problem_with_number(Msg::kNotAreaList, r.path, number);
        }
        line.clear();
        // Lines count from 1, so the number in the problem is that of the offending line.
        ++number;
      } else if (buf[k] != '\r' && line.size() < kPiece) {
        line += buf[k];
      }
    }
  }
}

