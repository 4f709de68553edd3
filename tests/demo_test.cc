#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "test_util.h"

// The bundled demo board is exactly what the project's generator makes.
TEST(DemoBoard, BundledFilesComeFromTheGenerator) {
  TempDir dir;
  std::string command =
      built_shell_command(MAKE_BOARD_BINARY) + " demo '" + dir.path() + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA"}) {
    EXPECT_EQ(read_file(dir.file(name)),
              read_file(KORVANE_SOURCE_DIR "/demo/" + std::string(name)))
        << name;
  }
}
