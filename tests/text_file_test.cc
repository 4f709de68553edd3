/*
 * Checks how the text reader turns a file's bytes into text and which paths it agrees to open;
 * every case gets a reader of its own over the POSIX environment.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "test_util.h"

namespace {

// The longest case puts 70,000 characters before its CR LF and Ctrl-Z, so both rules must still
// hold far into a file, and nothing of "tail" may come through.
TEST(TextFile, DropsCarriageReturnsAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", "a\nb\n"},
      {"a lone CR", "a\rb", "ab"},
      {"Ctrl-Z ends it",
       "a\x1a"
       "b\n",
       "a"},
      {"CR at the start and twice", "\r\ra\r\r", "a"},
      {"longer than one read",
       std::string(70000, 'x') + "\r\n\x1a"
                                 "tail",
       std::string(70000, 'x') + "\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("L.NA"), c.bytes);
    platform::TextFile file(platform::posix_env());
    std::string err;
    std::string text;
    ASSERT_TRUE(file.open(dir.file("L.NA"), &err));
    ASSERT_TRUE(file.read_all(&text, &err));
    EXPECT_EQ(text, c.text) << c.name;
  }
}

// Only a regular file opens, and a FIFO never blocks the open.
TEST(TextFile, OnlyRegularFilesOpen) {
  TempDir dir;
  // The FIFO has to exist, or its case below would pass merely because the path is missing.
  ASSERT_EQ(mkfifo(dir.file("FIFO.NA").c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"a folder", dir.path()},
      {"a FIFO", dir.file("FIFO.NA")},
      {"a device", "/dev/zero"},
  };
  for (const Case& c : cases) {
    platform::TextFile file(platform::posix_env());
    std::string err;
    EXPECT_FALSE(file.open(c.path, &err)) << c.name;
  }
}

}  // namespace
