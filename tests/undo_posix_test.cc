// --undo where POSIX alone has what is asked: after a run interrupted by
// SIGINT (its writes told apart through /proc's descriptors), against
// another run's flock, under a file-size limit (prlimit) and on a small
// mount that fills (undo_test.cc has the rest).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>

#include "fault_env.h"
#include "platform/console.h"
#include "run.h"
#include "test_util.h"
#include "undo_board.h"

namespace {

// A -b run stopped by Ctrl-C part of the way through its records, then
// undone: the file as it was before the run is back whole.
TEST(Undo, PutsBackTheFileAsItWasBeforeAnInterruptedRun) {
  TempDir dir;
  std::string command = built_shell_command(MAKE_BOARD_BINARY) + " big '" +
                        dir.path() + "' 3000 2000";
  ASSERT_EQ(std::system(command.c_str()), 0);
  write_file(dir.file("SQUISH.CFG"), kList);
  std::string dat = read_file(dir.file("SYSMSG.DAT"));
  {
    FaultEnv env;
    int writes = 0;
    env.before = [&](FileOp op, int fd, const char*) {
      if (op == FileOp::kWrite && open_on(fd, "/SYSMSG.DAT") && ++writes == 2) {
        raise(SIGINT);
      }
    };
    std::string c = "-c" + dir.file("SYSMSG.DAT");
    std::string d = "-d" + dir.file("FIDONET.NA");
    std::string s = "-s" + dir.file("SQUISH.CFG");
    const char* argv[] = {"korvane", c.c_str(), d.c_str(), "-q",
                          "-rN",     s.c_str(), "-b"};
    ScriptedKeys keys("y");
    CapturedOutput out;
    run_korvane(7, argv, env);
    EXPECT_NE(out.errors().find("\nInterrupted: "), std::string::npos);
  }
  std::string half = read_file(dir.file("SYSMSG.DAT"));
  ASSERT_NE(half, dat) << "records changed";
  ASSERT_EQ(half.substr(half.size() - 512), dat.substr(dat.size() - 512))
      << "the pass stopped before the last record";
  ASSERT_EQ(read_file(dir.file("SYSMSG.BAK")), dat);
  std::string list = read_file(dir.file("SQUISH.CFG"));

  RunResult r =
      run_binary(dir.path(), {"-cSYSMSG.DAT", "-sSQUISH.CFG", "--undo"}, "y");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(last_lines(mask_build_date(r.output)),
            undo_line("SYSMSG.B01") +
                "\n    Undo (--undo): SQUISH.BAK put back into SQUISH.CFG, "
                "updated from the records (kept as SQUISH.B01; the list as it "
                "is now becomes SQUISH.BAK)");
  EXPECT_TRUE(read_file(dir.file("SYSMSG.DAT")) == dat);
  EXPECT_TRUE(read_file(dir.file("SYSMSG.BAK")) == half);
  EXPECT_TRUE(read_file(dir.file("SYSMSG.B01")) == dat);
  // The list the run began with, updated from the records put back.
  Derived fresh = fresh_run(dat, kList);
  EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), fresh.idx);
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), fresh.list);
  EXPECT_EQ(read_file(dir.file("SQUISH.BAK")), list);
  EXPECT_EQ(read_file(dir.file("SQUISH.B01")), kList);
}

// Another run holding the file, and a backup the file-size limit would not
// let the file grow to.
TEST(Undo, IsRefusedWhenTheFileIsInUseOrCannotGrow) {
  Board board;
  std::string dat = board.file("SYSMSG.DAT");
  board.put("SYSMSG.BAK", dat + std::string(20 * 512, '\0'));
  auto before = snapshot(board.dir);
  int held = open(board.dir.file("SYSMSG.DAT").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  RunResult r = board.run({"-cSYSMSG.DAT", "--undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "\nSYSMSG.DAT is in use by another run.\n");
  close(held);
  for (bool preview : {false, true}) {
    std::vector<std::string> args = {"-cSYSMSG.DAT", "--undo"};
    if (preview) {
      args.push_back("-n");
    }
    // The backup is 14,848 bytes; the file may grow to 10,000.
    r = run_limited(board.dir, "--fsize=10000", args);
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_EQ(r.errors,
              "\nSYSMSG.DAT would be larger than the file-size limit allows "
              "(File too large); nothing was changed.\n");
  }
  EXPECT_EQ(snapshot(board.dir), before);
}

// A full disk where the file would grow to the backup's length is found
// before the prompt.
TEST(Undo, IsRefusedWhenTheFileCannotGrowOnAFullDisk) {
  TempDir mount_point;
  if (mount("korvane-test", mount_point.path().c_str(), "tmpfs", 0,
            "size=64k,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{mount_point.path()};
  std::string dat = read_file(KORVANE_SOURCE_DIR "/demo/SYSMSG.DAT");
  write_file(mount_point.file("SYSMSG.DAT"), dat);
  write_file(mount_point.file("SYSMSG.IDX"), "");
  // A backup of 63 areas: beside it and the temporary files there is space
  // for fewer than the 54 areas the file would grow by.
  std::string bak;
  for (int i = 0; i < 7; ++i) {
    bak += dat;
  }
  write_file(mount_point.file("SYSMSG.BAK"), bak);
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "previewed" : "run");
    auto before = snapshot(mount_point);
    std::vector<std::string> args = {"-cSYSMSG.DAT", "--undo"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = run_binary(mount_point.path(), args, "y");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors,
              "\nNot enough room to write SYSMSG.DAT (No space left on "
              "device); nothing was changed.\n");
    EXPECT_EQ(snapshot(mount_point), before);
  }
}

}  // namespace
