/*
 * Runs the generator's demo command into a temporary directory and compares three of the files
 * there, byte for byte as read, with those in the source tree.
 */
#include <gtest/gtest.h>

#include "test_util.h"

// The bundled demo board is exactly what the project's generator makes.
TEST(DemoBoard, BundledFilesComeFromTheGenerator) {
  TempDir dir;
  std::vector<std::string> words =
      built_command(MAKE_BOARD_BINARY, {"demo", dir.path()});
  std::string program = words.front();
  words.erase(words.begin());
  RunResult r = run_program(dir.path(), program, words, "");
  // After a failed run there would be nothing to compare.
  ASSERT_EQ(r.status, 0) << program << ": " << r.errors;
  for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA"}) {
    EXPECT_EQ(read_file(dir.file(name)),
              read_file(KORVANE_SOURCE_DIR "/demo/" + std::string(name)))
        << name;
  }
}
