// The preview against a run that holds the configuration file by flock, as
// another korvane on POSIX does (preview_test.cc has the rest).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "preview_board.h"
#include "test_util.h"

namespace {

// A preview shares the file with other looks, but not with a run.
TEST(Preview, IsRefusedWhileARunHoldsTheFile) {
  Board board;
  int run = open(board.dir.file("SYSMSG.DAT").c_str(), O_RDWR);
  ASSERT_GE(run, 0);
  ASSERT_EQ(flock(run, LOCK_EX | LOCK_NB), 0);
  RunResult r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-q", "-n"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "\nSYSMSG.DAT is in use by another run.\n");
  EXPECT_EQ(r.output.find("Preview: nothing"), std::string::npos)
      << "refused before the notice";
  ASSERT_EQ(flock(run, LOCK_SH), 0);
  r = run_binary(board.dir.path(), {"-cSYSMSG.DAT", "-q", "-n"}, "");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("Preview: nothing"), std::string::npos);
  close(run);
}

}  // namespace
