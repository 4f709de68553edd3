// The least a run could cost: its own reads and writes done in one process,
// with nothing looked at, for the benchmark to set the run's times beside.
//
//   korvane_floor [--durable | --look] RECORDS LIST INDEX
//
// Names are taken from the working folder.  With no option, what a run that
// changes every record does: RECORDS read whole, LIST read whole, RECORDS
// read again a batch at a time with each batch written back in place, and
// a new INDEX (22 bytes a record) written to a temporary file and renamed
// over INDEX.  --durable adds what a run must do before it may say it is
// done: the records synced, the temporary index synced before its rename,
// and the folder synced after it.  --look is a run that changes nothing:
// RECORDS, LIST and INDEX read once each, and nothing written.
//
// The pieces are those of the run: batches of 512 records and pieces of
// 256 KiB of the list.  Exits 0, or 1 with a line on standard error when a
// file cannot be read or written.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/env.h"
#include "record/layout.h"

namespace {

constexpr size_t kBatch = 512 * kRecordSize;
constexpr size_t kListPiece = 256 * 1024;

enum class Mode { kChanging, kDurable, kLook };

int fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "korvane_floor: cannot %s %s: %s\n", what, name.c_str(),
               std::strerror(errno));
  return 1;
}

// Reads the file `fd` whole, a piece of buf's size at a time; its size in
// *size.  False when a read fails.
bool read_whole(platform::Env& env, int fd, std::vector<char>& buf,
                uint64_t* size) {
  uint64_t at = 0;
  for (;;) {
    int64_t got = env.read_at(fd, buf.data(), buf.size(), at);
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      *size = at;
      return true;
    }
    at += uint64_t(got);
  }
}

// Reads the records again, a batch at a time, and writes each batch back
// where it was read.
bool rewrite_records(platform::Env& env, int fd, std::vector<char>& buf) {
  uint64_t at = 0;
  for (;;) {
    int64_t got = env.read_at(fd, buf.data(), buf.size(), at);
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (platform::write_all_at(env, fd, at, buf.data(), size_t(got))) {
      return false;
    }
    at += uint64_t(got);
  }
}

// Writes an index of `entries` entries to a temporary file beside it and
// renames that over `index`; with `durable`, syncing the file before and
// the folder after.
int write_index(platform::Env& env, const std::string& index, uint64_t entries,
                bool durable) {
  platform::Folder here;
  std::string temp = index + ".XXXXXX";
  int fd = env.make_temp(here, &temp);
  if (fd < 0) {
    return fail("make a temporary file for", index);
  }
  std::vector<char> bytes(size_t(entries) * kIndexEntrySize, '\0');
  bool ok = !platform::write_all_at(env, fd, 0, bytes.data(), bytes.size()) &&
            (!durable || env.sync(fd) == 0);
  env.close(fd);
  if (!ok) {
    env.unlink(here, temp.c_str());
    return fail("write", temp);
  }
  if (env.rename(here, temp.c_str(), here, index.c_str(), true) != 0) {
    env.unlink(here, temp.c_str());
    return fail("rename over", index);
  }
  if (durable && env.sync_folder(here) != 0) {
    return fail("sync the folder of", index);
  }
  return 0;
}

int read_file(platform::Env& env, const std::string& name,
              std::vector<char>& buf, uint64_t* size) {
  int fd =
      env.open(platform::Folder(), name.c_str(), platform::OpenFor::kReading);
  if (fd < 0) {
    return fail("open", name);
  }
  bool ok = read_whole(env, fd, buf, size);
  env.close(fd);
  return ok ? 0 : fail("read", name);
}

int run(Mode mode, const std::string& records, const std::string& list,
        const std::string& index) {
  platform::Env& env = platform::system_env();
  std::vector<char> batch(kBatch);
  std::vector<char> piece(kListPiece);
  uint64_t size = 0;
  if (mode == Mode::kLook) {
    uint64_t ignored;
    if (int r = read_file(env, records, batch, &size)) {
      return r;
    }
    if (int r = read_file(env, list, piece, &ignored)) {
      return r;
    }
    return read_file(env, index, batch, &ignored);
  }
  int fd = env.open(platform::Folder(), records.c_str(),
                    platform::OpenFor::kReadingAndWriting);
  if (fd < 0) {
    return fail("open", records);
  }
  uint64_t ignored;
  bool ok = read_whole(env, fd, batch, &size);
  if (ok) {
    if (int r = read_file(env, list, piece, &ignored)) {
      env.close(fd);
      return r;
    }
    ok = rewrite_records(env, fd, batch) &&
         (mode != Mode::kDurable || env.sync(fd) == 0);
  }
  env.close(fd);
  if (!ok) {
    return fail("read, write or sync", records);
  }
  return write_index(env, index, size / kRecordSize, mode == Mode::kDurable);
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::kChanging;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--durable") == 0) {
    mode = Mode::kDurable;
    first = 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--look") == 0) {
    mode = Mode::kLook;
    first = 2;
  }
  if (argc - first != 3) {
    std::fprintf(stderr,
                 "usage: korvane_floor [--durable | --look] RECORDS LIST "
                 "INDEX\n");
    return 2;
  }
  return run(mode, argv[first], argv[first + 1], argv[first + 2]);
}
