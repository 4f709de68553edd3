// The file that replaces another, made beside it under a temporary name
// and renamed over it at commit.  What needs POSIX alone (permission bits
// and the umask, flock by another holder, links, the blocks a file takes,
// a name removed while its file is open) is in
// replacement_file_posix_test.cc.
#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "fault_env.h"
#include "test_util.h"

namespace {

// A new file appears only when committed; one dropped without a commit
// leaves the old file and nothing else.  (Its permission bits:
// replacement_file_posix_test.cc.)
TEST(ReplacementFile, ANewFileAppearsAtCommitAndADroppedOneNever) {
  TempDir dir;
  {
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    ASSERT_FALSE(
        file.create(place_of(dir.file("SQUISH.CFG")), 15, nullptr, &step));
    ASSERT_FALSE(file.write("EchoArea A B \r\n"));
    EXPECT_FALSE(file_exists(dir.file("SQUISH.CFG"))) << "not before commit";
    ASSERT_FALSE(file.commit());
  }
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "EchoArea A B \r\n");
  {
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    ASSERT_FALSE(
        file.create(place_of(dir.file("SQUISH.CFG")), 7, nullptr, &step));
    ASSERT_FALSE(file.write("never\r\n"));
  }  // dropped without commit
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "EchoArea A B \r\n");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"SQUISH.CFG"});
}

// The file is cut to what was written when it is committed, and takes
// its name then.  (The room taken at create, and the mode of the file it
// is made like: replacement_file_posix_test.cc.)
TEST(ReplacementFile, RoomIsHadAtCreateAndCutAtCommit) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), "records");
  platform::FileStatus like = place_of(dir.file("SYSMSG.DAT")).status;
  platform::ReplacementFile file(platform::system_env());
  platform::ReplaceStep step;
  Problem made =
      file.create(place_of(dir.file("SYSMSG.BAK")), 100000, &like, &step);
  ASSERT_FALSE(made) << made.reason;
  EXPECT_TRUE(file.made());
  std::string temp;
  for (const std::string& name : list_folder(dir.path())) {
    if (name.rfind("SYSMSG.BAK.korvane-", 0) == 0) {
      temp = name;
    }
  }
  ASSERT_FALSE(temp.empty());
  ASSERT_FALSE(file.write("rec"));
  ASSERT_FALSE(file.write("ords"));
  Problem committed = file.commit();
  ASSERT_FALSE(committed) << committed.reason;
  EXPECT_TRUE(file.replaced());
  EXPECT_EQ(read_file(dir.file("SYSMSG.BAK")), "records");
  EXPECT_EQ(list_folder(dir.path()),
            (std::vector<std::string>{"SYSMSG.BAK", "SYSMSG.DAT"}));
}

// Each step that fails says which it was, and leaves nothing behind.
TEST(ReplacementFile, AFailedCreateNamesItsStep) {
  struct Case {
    const char* name;
    std::string target;  // in the scratch folder
    // Whether the walk finds where it goes; a walk stops at a missing
    // folder, and the file's own calls are then asked with the name as
    // given.
    bool walks;
    FileOp op;  // kOpen with err 0: no fault
    int err;
    platform::ReplaceStep step;
    const char* reason;
  } cases[] = {
      {"the target is a folder", "FOLDER", true, FileOp::kOpen, 0,
       platform::ReplaceStep::kTarget, "not a regular file"},
      {"the folder is missing", "NOSUCH/SQUISH.CFG", false, FileOp::kOpen, 0,
       platform::ReplaceStep::kFolder, "No such file or directory"},
      {"the folder takes no file", "SQUISH.CFG", true, FileOp::kOpen, EACCES,
       platform::ReplaceStep::kFolder, "Permission denied"},
      {"no room", "SQUISH.CFG", true, FileOp::kAllocate, ENOSPC,
       platform::ReplaceStep::kSpace, "No space left on device"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    make_folder(dir.file("FOLDER"));
    write_file(dir.file("SQUISH.CFG"), "old\r\n");
    FaultEnv env;
    if (c.err != 0) {
      env.inject(c.op, 1, c.err);
    }
    {
      platform::ReplacementFile file(env);
      platform::ReplaceStep step = platform::ReplaceStep::kSpace;
      if (c.step == platform::ReplaceStep::kSpace) {
        step = platform::ReplaceStep::kTarget;
      }
      std::string target = dir.file(c.target);
      Problem p =
          file.create(c.walks ? place_of(target) : place_as_given(target), 4096,
                      nullptr, &step);
      EXPECT_TRUE(p) << c.name;
      EXPECT_EQ(step, c.step) << c.name;
      EXPECT_EQ(p.reason, c.reason) << c.name;
      EXPECT_FALSE(file.made()) << c.name;
    }
    EXPECT_EQ(list_folder(dir.path()),
              (std::vector<std::string>{"FOLDER", "SQUISH.CFG"}))
        << c.name;
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "old\r\n") << c.name;
  }
}

// What a preview asks: whether create() would find what it needs, making
// nothing.  (A link to a folder: replacement_file_posix_test.cc.)
TEST(ReplacementFile, CanReplaceMakesNothing) {
  TempDir dir;
  make_folder(dir.file("FOLDER"));
  write_file(dir.file("SQUISH.CFG"), "old\r\n");
  struct Case {
    const char* name;
    std::string target;
    bool can;
    platform::ReplaceStep step;
    const char* reason;
  } cases[] = {
      {"an existing file", "SQUISH.CFG", true, platform::ReplaceStep::kSpace,
       ""},
      {"a new file", "NEW.CFG", true, platform::ReplaceStep::kSpace, ""},
      {"a folder", "FOLDER", false, platform::ReplaceStep::kTarget,
       "not a regular file"},
  };
  for (const Case& c : cases) {
    platform::ReplaceStep step = platform::ReplaceStep::kSpace;
    Problem p = platform::can_replace(
        platform::system_env(), place_of(dir.file(c.target)), nullptr, &step);
    EXPECT_EQ(!p, c.can) << c.name;
    EXPECT_EQ(p.reason, c.reason) << c.name;
    if (!c.can) {
      EXPECT_EQ(step, c.step) << c.name;
    }
  }
  EXPECT_EQ(list_folder(dir.path()),
            (std::vector<std::string>{"FOLDER", "SQUISH.CFG"}));
}

// A backup is whole on disk before any rename: finish() cuts and syncs it
// under its temporary name and leaves the target as it was; commit_as()
// then gives it another name than the target's, never over a file there.
TEST(ReplacementFile, AFinishedFileWaitsUnderItsTemporaryName) {
  TempDir dir;
  write_file(dir.file("SYSMSG.BAK"), "older");
  write_file(dir.file("SYSMSG.B01"), "oldest");
  struct Case {
    const char* name;
    const char* as;  // commit_as's name
    bool refused;    // a file of that name is there
  } cases[] = {
      {"a new number", "SYSMSG.B02", false},
      {"a number taken", "SYSMSG.B01", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ReplacementFile file(platform::system_env());
    platform::ReplaceStep step;
    ASSERT_FALSE(
        file.create(place_of(dir.file("SYSMSG.BAK")), 100, nullptr, &step));
    ASSERT_FALSE(file.write("records"));
    ASSERT_FALSE(file.finish());
    std::string temp;
    for (const std::string& name : list_folder(dir.path())) {
      if (name.rfind("SYSMSG.BAK.korvane-", 0) == 0) {
        temp = name;
      }
    }
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(read_file(dir.file(temp)), "records") << "whole, and cut";
    // The target is as it was, where it can be read: on Windows it is
    // held alone until the rename (and looked at after it, below).
    std::string target = read_file(dir.file("SYSMSG.BAK"));
    EXPECT_TRUE(target == "older" || target == "<missing>") << target;
    EXPECT_FALSE(file.replaced());
    Problem put = file.commit_as(c.as);
    EXPECT_EQ(bool(put), c.refused);
    EXPECT_EQ(file.replaced(), !c.refused);
    EXPECT_EQ(read_file(dir.file(c.as)), c.refused ? "oldest" : "records");
    EXPECT_EQ(read_file(dir.file("SYSMSG.BAK")), "older");
    file.abandon();
    for (const std::string& name : list_folder(dir.path())) {
      EXPECT_EQ(name.find(".korvane-"), std::string::npos) << name;
    }
  }
}

}  // namespace
