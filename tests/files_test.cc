/*
 * Exercises name lookup, byte-level access, text reading and file replacement of the platform
 * layer on real files. Each case works in its own scratch folder, lays out files there, calls the
 * class under test and then reads the folder back with plain helpers. The replacement tests depend
 * on scope: a file object created in an inner block is destroyed at its end, and the checks after
 * the block see what is left on disk.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "test_util.h"

namespace {

TEST(FindFile, DosNamesOnACaseSensitiveFileSystem) {
  TempDir dir;
  mkdir(dir.file("Lora").c_str(), 0755);
  write_file(dir.file("Lora/SysMsg.Dat"), "a");
  write_file(dir.file("Lora/both.na"), "lower");
  write_file(dir.file("Lora/BOTH.NA"), "upper");
  struct Case {
    const char* typed;
    // Relative to the scratch folder, as is `typed`. A doubled slash collapses but a "." stays, so
    // "LORA//./SYSMSG.DAT" gives "Lora/./SysMsg.Dat".
    const char* found;  // nullptr: not found
  } cases[] = {
      {"Lora/SysMsg.Dat", "Lora/SysMsg.Dat"},
      {"LORA/SYSMSG.DAT", "Lora/SysMsg.Dat"},
      {"lora/sysmsg.dat", "Lora/SysMsg.Dat"},
      {"LORA//./SYSMSG.DAT", "Lora/./SysMsg.Dat"},
      {"LORA/both.na", "Lora/both.na"},   // an exact match wins
      {"LORA/BOTH.NA", "Lora/BOTH.NA"},
      {"LORA/Both.Na", "Lora/BOTH.NA"},   // else the first in byte order
      {"LORA/SYSMSG.IDX", nullptr},
      {"NOSUCH/SYSMSG.DAT", nullptr},
      {"LORA/SYSM\xc5G.DAT", nullptr},
  };
  for (const Case& c : cases) {
    std::string found;
    bool ok = platform::find_file(dir.path() + "/" + c.typed, &found);
    EXPECT_EQ(ok, c.found != nullptr) << c.typed;
    // Both are tested because a nullptr `found` cannot be appended to a string, even when the
    // lookup wrongly succeeds.
    if (ok && c.found) {
      EXPECT_EQ(found, dir.path() + "/" + c.found) << c.typed;
    }
  }
  // For a new file the folder must exist, found in whatever case, but the last name need not: it
  // is then kept as typed. If it does exist, the spelling on disk wins, so that no second file
  // differing only in case is made.
  std::string found;
  ASSERT_TRUE(platform::find_new_file(dir.path() + "/LORA/SQUISH.CFG", &found));
  EXPECT_EQ(found, dir.path() + "/Lora/SQUISH.CFG");
  ASSERT_TRUE(platform::find_new_file(dir.path() + "/LORA/SYSMSG.DAT", &found));
  EXPECT_EQ(found, dir.path() + "/Lora/SysMsg.Dat");
  EXPECT_FALSE(platform::find_new_file(dir.path() + "/NOSUCH/SQUISH.CFG", &found));
}

TEST(ByteFile, NeverCreatesAndReadsShortAtTheEnd) {
  TempDir dir;
  platform::ByteFile file;
  std::string err;
  EXPECT_FALSE(file.open_existing(dir.file("NEW.DAT"), &err));
  EXPECT_EQ(err, "No such file or directory");
  EXPECT_FALSE(file_exists(dir.file("NEW.DAT")));
  write_file(dir.file("A.DAT"), std::string(1000, 'x'));
  ASSERT_TRUE(file.open_existing(dir.file("A.DAT"), &err));
  char buf[512];
  // The file has 1000 bytes: 512 fill the first buffer, 488 are left for the second, and none at
  // offset 1000, which is still a short read and no error.
  EXPECT_EQ(file.read_at(0, buf, 512, &err), platform::ReadResult::kFull);
  EXPECT_EQ(file.read_at(512, buf, 512, &err), platform::ReadResult::kShort);
  EXPECT_EQ(file.read_at(1000, buf, 512, &err), platform::ReadResult::kShort);
  // Overwrites bytes 512 and 513 in place; the length stays 512 + 2 + 486 = 1000.
  EXPECT_TRUE(file.write_at(512, "yy", 2, &err));
  EXPECT_TRUE(file.close(&err));
  EXPECT_EQ(read_file(dir.file("A.DAT")),
            std::string(512, 'x') + "yy" + std::string(486, 'x'));
}

TEST(TextReader, DropsCarriageReturnsAndStopsAtCtrlZ) {
  struct Case {
    std::string bytes;
    // What is left of `bytes`. Where "b" follows Ctrl-Z the literal is split in two, since "\x1ab"
    // would be read as one longer hex escape.
    std::string text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb", "ab"},
      {"a\x1a" "b\n", "a"},
      {std::string(70000, 'x') + "\r\n\x1a" "tail", std::string(70000, 'x') + "\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("L.NA"), c.bytes);
    platform::TextReader reader;
    std::string err;
    std::string text;
    ASSERT_TRUE(reader.open(dir.file("L.NA"), &err));
    ASSERT_TRUE(reader.read_all(&text, &err));
    EXPECT_EQ(text, c.text) << c.bytes.substr(0, 20);
  }
  TempDir dir;
  platform::TextReader reader;
  std::string err;
  EXPECT_FALSE(reader.open(dir.path(), &err)) << "a folder is no list";
}

TEST(ReplacementFile, NewFileGetsTheUsualPermissions) {
  TempDir dir;
  // The mask belongs to the whole process, so it is fixed here to make the expected mode certain
  // (0666 without 022 is 0644) and put back below.
  mode_t mask = umask(022);
  {
    platform::ReplacementFile file;
    std::string err;
    ASSERT_TRUE(file.create(dir.file("SQUISH.CFG"), &err));
    ASSERT_TRUE(file.write_line("EchoArea A B ", &err));
    EXPECT_FALSE(file_exists(dir.file("SQUISH.CFG"))) << "not before commit";
    ASSERT_TRUE(file.commit(&err));
  }
  umask(mask);
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "EchoArea A B \r\n");
  struct stat st;
  ASSERT_EQ(stat(dir.file("SQUISH.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  {
    // Dropping the object must leave the committed file untouched and take its own temporary file
    // away.
    platform::ReplacementFile file;
    std::string err;
    ASSERT_TRUE(file.create(dir.file("SQUISH.CFG"), &err));
    ASSERT_TRUE(file.write_line("never", &err));
  }  // dropped without commit
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "EchoArea A B \r\n");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"SQUISH.CFG"});
}

TEST(ReplacementFile, RemovesOnlyTemporaryFilesNobodyIsWriting) {
  TempDir dir;
  write_file(dir.file("SQUISH.CFG"), "old\r\n");
  // A temporary name ends in six letters or digits: "abc12" has five, "abc1234" seven, and
  // "ab.123" a dot.
  std::vector<std::string> kept = {
      "SQUISH.CFG.korvane-Busy01",   // locked: a run still writing it
      "SQUISH.CFG.korvane-abc12",    // not the temporary name
      "SQUISH.CFG.korvane-abc1234",  // not the temporary name
      "SQUISH.CFG.korvane-ab.123",   // not the temporary name
      "OTHER.CFG.korvane-Ab12Cd",    // another file's
      "squish.cfg.korvane-Ab12Cd",   // another file's
  };
  for (const std::string& name : kept) {
    write_file(dir.file(name), "x");
  }
  write_file(dir.file("SQUISH.CFG.korvane-Ab12Cd"), "left by a killed run");
  // A folder and a symbolic link stay too, though their names have the right form.
  ASSERT_EQ(mkdir(dir.file("SQUISH.CFG.korvane-Dir123").c_str(), 0755), 0);
  kept.push_back("SQUISH.CFG.korvane-Dir123");
  ASSERT_EQ(symlink("SQUISH.CFG", dir.file("SQUISH.CFG.korvane-Lnk123").c_str()),
            0);
  kept.push_back("SQUISH.CFG.korvane-Lnk123");
  // An flock lock belongs to the open file, not the process, so this descriptor can stand for
  // another run. It must stay open until the replacement is done.
  int busy = open(dir.file("SQUISH.CFG.korvane-Busy01").c_str(), O_RDWR);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  {
    platform::ReplacementFile file;
    std::string err;
    ASSERT_TRUE(file.create(dir.file("SQUISH.CFG"), &err)) << err;
    // The new temporary file is locked while it is written.
    std::vector<std::string> names = list_folder(dir.path());
    std::string mine;
    // The new name is random, so it is found by elimination: the right prefix, and not among those
    // laid out to stay.
    for (const std::string& n : names) {
      if (n.rfind("SQUISH.CFG.korvane-", 0) == 0 &&
          std::find(kept.begin(), kept.end(), n) == kept.end()) {
        mine = n;
      }
    }
    ASSERT_FALSE(mine.empty());
    EXPECT_NE(mine, "SQUISH.CFG.korvane-Ab12Cd");
    int other = open(dir.file(mine).c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the attempt fail at once; without it the test would wait for ever on its own
    // lock.
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    ASSERT_TRUE(file.write_line("new", &err));
    ASSERT_TRUE(file.commit(&err)) << err;
  }
  close(busy);
  kept.push_back("SQUISH.CFG");
  // The whole listing is compared, so both a file wrongly removed and one left behind show up.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(list_folder(dir.path()), kept);
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), "new\r\n");
  EXPECT_EQ(read_file(dir.file("SQUISH.CFG.korvane-Busy01")), "x");
}

}  // namespace
