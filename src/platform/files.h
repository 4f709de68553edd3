// The file layer: finding files by DOS-style names on a case-sensitive file
// system, byte files read and written at an offset, text files read whole,
// and text files replaced whole through a temporary file.
//
// Every function that fails leaves errno's text in `*err`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ---- Finding files ------------------------------------------------------

// Finds an existing file for `typed`.  The name as typed wins when it exists;
// otherwise each component of the path is matched in its folder ignoring the
// case of the letters a to z (an exact match first, then the first match in
// byte order).  Returns false when no such file exists.
bool find_file(const std::string& typed, std::string* found);

// Finds where a file that may not exist yet lives: its folder is found as by
// find_file, and its last component is an existing file's name matched as
// above, or the name as typed.
bool find_new_file(const std::string& typed, std::string* found);

// Where a name leads: device and inode, links followed.  Two names lead to
// one file exactly when their identities are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity of the file `path` leads to; false when it leads nowhere.
bool file_id(const std::string& path, FileId* id);

// ---- Byte files -------------------------------------------------------

enum class ReadResult {
  kFull,   // all the bytes asked for were read
  kShort,  // the file ended first (nothing or a piece was read)
  kError,  // the read failed; see *err
};

enum class LockResult {
  kLocked,       // granted
  kBusy,         // another open file holds a lock that excludes this one
  kUnavailable,  // the file system offers no locks
};

// A file of fixed-size records.  It is never created or truncated by
// opening, and only a regular file opens (links followed): a FIFO or a
// device is refused without blocking.
class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens for reading and writing, or for reading only.
  bool open_existing(const std::string& path, std::string* err);
  bool open_read_only(const std::string& path, std::string* err);
  bool is_open() const { return fd_ >= 0; }
  FileId id() const { return id_; }

  // Takes an advisory lock (flock) without waiting; it is held until the
  // file is closed.
  LockResult lock(bool exclusive);

  ReadResult read_at(uint64_t offset, void* buf, size_t n, std::string* err);
  // Reads up to `n` bytes at `offset`; fewer only at the end of the file.
  bool read_some(uint64_t offset, void* buf, size_t n, size_t* got,
                 std::string* err);
  // Writes all `n` bytes at `offset` in one call where the system allows,
  // and resumes a short write where it stopped.
  bool write_at(uint64_t offset, const void* buf, size_t n, std::string* err);
  bool sync(std::string* err);
  bool close(std::string* err);

 private:
  bool open_regular(const std::string& path, int flags, std::string* err);

  int fd_ = -1;
  FileId id_;
};

// ---- Text files -------------------------------------------------------

// Opens a text file for reading.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens a regular file (links followed); anything else is refused
  // without blocking.
  bool open(const std::string& path, std::string* err);
  FileId id() const { return id_; }
  // Reads the whole file as text: carriage returns are dropped and a Ctrl-Z
  // (0x1A) ends it.
  bool read_all(std::string* text, std::string* err);

 private:
  int fd_ = -1;
  FileId id_;
};

// Turns raw bytes into text as TextReader does: drops CR, stops at Ctrl-Z.
// Appends to `*text`; returns false once a Ctrl-Z was met.
bool append_text_bytes(std::string_view bytes, std::string* text);

// A file replaced whole: its bytes go to a temporary file beside the target,
// and only commit() puts it in the target's place.  Destroying an uncommitted
// file removes the temporary file, so the target stays as it was.
//
// The temporary file is named after the target (SQUISH.CFG.korvane-Ab12Cd)
// and locked while it is written; one that a killed run left behind, which
// nobody holds, is removed before a new one is made.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // `target` is a path found by find_new_file.  When it is a symbolic link,
  // the file it leads to is the one replaced; an existing target must be a
  // regular file.
  bool create(const std::string& target, std::string* err);
  // Writes bytes, or one line and its CR LF line end.
  bool write(std::string_view bytes, std::string* err);
  bool write_line(std::string_view line, std::string* err);
  // Writes out and syncs everything and renames it over the target, which
  // keeps its permission bits, and its owner and group where the system
  // allows; then syncs the folder, so that the rename itself is on disk.
  bool commit(std::string* err);
  // True once commit() has put the file in the target's place, even when
  // syncing the folder afterwards failed.
  bool replaced() const { return replaced_; }
  // Removes the temporary file; the target is left as it was.
  void abandon();

 private:
  bool flush(std::string* err);

  int fd_ = -1;
  std::string target_;
  std::string temp_;
  std::string pending_;
  unsigned mode_ = 0;
  bool replaced_ = false;
  bool keep_owner_ = false;
  unsigned owner_ = 0;
  unsigned group_ = 0;
};

// ---- Fault injection (tests only) ---------------------------------------

// The system calls behind the file layer, for injecting faults.
enum class FileOp { kOpen, kRead, kWrite, kSync, kRename, kClose };
constexpr int kFileOpCount = 6;

// Makes the `nth` call (counting from 1 after this call) of `op` fail with
// errno `err`.  One fault per op is pending at a time.
void inject_fault(FileOp op, int nth, int err);
// Drops pending faults and resets the call counts.
void clear_faults();
// How many calls of `op` were made since the last clear_faults().
int fault_calls(FileOp op);

}  // namespace platform
