// Text files read whole, as DOS wrote them: carriage returns are dropped and
// a Ctrl-Z (0x1A) ends the file.
#pragma once

#include <string>

#include "platform/byte_file.h"
#include "platform/env.h"

namespace platform {

class TextFile {
 public:
  explicit TextFile(Env& env) : env_(env) {}
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens a regular file (links followed); anything else is refused
  // without blocking.
  bool open(const std::string& path, std::string* err);
  FileId id() const { return id_; }
  // Reads the whole file as text, into one buffer.
  bool read_all(std::string* text, std::string* err);

 private:
  Env& env_;
  int fd_ = -1;
  FileId id_;
};

// Turns a file's bytes into its text in place: nothing from the first
// Ctrl-Z on, and no carriage returns.
void to_text(std::string* bytes);

}  // namespace platform
