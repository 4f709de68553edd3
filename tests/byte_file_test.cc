// The file the run reads and writes in place.  What needs POSIX alone
// (flock between two opens, FIFOs, /dev/zero, links, permission bits) is
// in byte_file_posix_test.cc.
#include "platform/byte_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fault_env.h"
#include "test_util.h"

namespace {

TEST(ByteFile, NeverCreatesAndReadsShortAtTheEnd) {
  TempDir dir;
  platform::ByteFile file(platform::system_env());
  Problem p = file.open(place_of(dir.file("NEW.DAT")), true);
  EXPECT_TRUE(p);
  EXPECT_EQ(p.reason, "No such file or directory");
  EXPECT_FALSE(file_exists(dir.file("NEW.DAT")));
  write_file(dir.file("A.DAT"), std::string(1000, 'x'));
  ASSERT_FALSE(file.open(place_of(dir.file("A.DAT")), true));
  EXPECT_EQ(file.size(), 1000u);
  char buf[512];
  size_t got;
  EXPECT_FALSE(file.read_some(0, buf, 512, &got));
  EXPECT_EQ(got, 512u);
  EXPECT_FALSE(file.read_some(512, buf, 512, &got));
  EXPECT_EQ(got, 488u) << "fewer only at the end";
  EXPECT_FALSE(file.read_some(1000, buf, 512, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(file.write_at(512, "yy", 2));
  EXPECT_FALSE(file.close());
  EXPECT_EQ(read_file(dir.file("A.DAT")),
            std::string(512, 'x') + "yy" + std::string(486, 'x'));
}

// Opened read-only, a file takes no write.
TEST(ByteFile, ReadOnlyTakesNoWrite) {
  TempDir dir;
  write_file(dir.file("A.DAT"), "abc");
  platform::ByteFile file(platform::system_env());
  ASSERT_FALSE(file.open(place_of(dir.file("A.DAT")), false));
  Problem p = file.write_at(0, "x", 1);
  EXPECT_TRUE(p);
  EXPECT_EQ(p.reason, "Bad file descriptor");
  EXPECT_EQ(read_file(dir.file("A.DAT")), "abc");
}

// Only a regular file opens.  (A FIFO, /dev/zero and a link:
// byte_file_posix_test.cc.)
TEST(ByteFile, OnlyRegularFilesOpen) {
  TempDir dir;
  write_file(dir.file("A.NA"), "TAG Desc\n");
  struct Case {
    const char* name;
    std::string path;
    const char* err;  // nullptr: opens
  } cases[] = {
      {"a folder", dir.path(), "not a regular file"},
      {"the null device", KORVANE_TEST_WINDOWS ? "NUL" : "/dev/null",
       "not a regular file"},
      {"a file", dir.file("A.NA"), nullptr},
      {"nothing", dir.file("NONE.NA"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (bool writable : {false, true}) {
      if (writable && c.path == dir.path()) {
        continue;  // AFolderOpenedForWritingIsNotARegularFile
      }
      platform::ByteFile file(platform::system_env());
      Problem p = file.open(place_of(c.path), writable);
      EXPECT_EQ(!p, c.err == nullptr) << c.name;
      EXPECT_EQ(p.reason, c.err ? c.err : "") << c.name;
    }
  }
  platform::FileId id;
  EXPECT_TRUE(platform::file_id(place_of(dir.file("A.NA")), &id));
  EXPECT_FALSE(platform::file_id(place_of(dir.file("NONE.NA")), &id));
}

// A folder given for writing was refused with "Is a directory", where every
// other file that is no regular file gets "not a regular file": a run's -c
// naming a folder says so.
TEST(ByteFile, AFolderOpenedForWritingIsNotARegularFile) {
  TempDir dir;
  platform::ByteFile file(platform::system_env());
  Problem p = file.open(place_of(dir.path()), true);
  EXPECT_TRUE(p);
  EXPECT_EQ(p.reason, "not a regular file");
}

// The file is as opened while its name leads to it and its size and time
// are those it had; another file put in its place, the same bytes and time
// and all, is not it.  (On Windows no other program can write the file
// while it is open for writing: only what Windows allows is tried there.)
TEST(ByteFile, AsOpenedIsTheSameFileOfTheSameSizeAndTime) {
  struct Case {
    const char* name;
    bool on_windows;
    bool as_opened;
    std::function<void(const TempDir& dir)> change;
  } kCases[] = {
      {"left alone", true, true, [](const TempDir&) {}},
      {"another put in its place", true, false,
       [](const TempDir& dir) {
         write_file(dir.file("B.DAT"), std::string(1024, 'x'));
         set_modified_seconds(dir.file("B.DAT"),
                              modified_seconds(dir.file("A.DAT")));
         rename_file(dir.file("A.DAT"), dir.file("OLD.DAT"));
         rename_file(dir.file("B.DAT"), dir.file("A.DAT"));
       }},
      {"gone", true, false,
       [](const TempDir& dir) {
         rename_file(dir.file("A.DAT"), dir.file("OLD.DAT"));
       }},
      {"written, its size kept", false, false,
       [](const TempDir& dir) {
         write_file(dir.file("A.DAT"), std::string(1024, 'y'));
       }},
      {"cut short, its time kept", false, false,
       [](const TempDir& dir) {
         int64_t seconds = modified_seconds(dir.file("A.DAT"));
         write_file(dir.file("A.DAT"), std::string(512, 'x'));
         set_modified_seconds(dir.file("A.DAT"), seconds);
       }},
  };
  for (const Case& c : kCases) {
    if (KORVANE_TEST_WINDOWS && !c.on_windows) {
      continue;
    }
    TempDir dir;
    write_file(dir.file("A.DAT"), std::string(1024, 'x'));
    // An hour ago, to the second: a write gives it another time.
    set_modified_seconds(dir.file("A.DAT"),
                         modified_seconds(dir.file("A.DAT")) - 3600);
    platform::Place place = place_of(dir.file("A.DAT"));
    platform::ByteFile file(platform::system_env());
    ASSERT_FALSE(file.open(place, true)) << c.name;
    c.change(dir);
    EXPECT_EQ(file.as_opened(place), c.as_opened) << c.name;
  }
}

// A configuration file named through a symbolic link on Windows was taken
// for one changed at the prompt, and every such run refused: the name,
// looked at as an entry, is the link itself there, which the system's open
// follows.  The name leads to the file opened when what it opens is that
// file, as it was opened.
TEST(ByteFile, ANameLeadsToTheFileOpenedThroughTheLinkOpenFollows) {
  // A name that is a link as an entry, with an identity of its own, and
  // that opens as `target`: a symbolic link as Windows shows it.
  class LinkOpened : public FaultEnv {
   public:
    std::string target;
    int open_entry(platform::Folder at, const char* name,
                   platform::Folder* entry,
                   platform::FileStatus* status) override {
      if (std::string(name) != "LINK.DAT") {
        return FaultEnv::open_entry(at, name, entry, status);
      }
      int r = FaultEnv::open_entry(at, "A.DAT", entry, status);
      status->kind = platform::EntryKind::kLink;
      status->id.index = ~status->id.index;
      return r;
    }
    int open(platform::Folder at, const char* name,
             platform::OpenFor mode) override {
      bool link = std::string(name) == "LINK.DAT";
      return FaultEnv::open(at, link ? target.c_str() : name, mode);
    }
  };
  struct Case {
    const char* name;
    const char* leads_to;  // at the check
    bool as_opened;
  } kCases[] = {
      {"still to the file", "A.DAT", true},
      {"to another file of the same bytes", "B.DAT", false},
      {"nowhere", "NONE.DAT", false},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    write_file(dir.file("A.DAT"), std::string(512, 'x'));
    write_file(dir.file("B.DAT"), std::string(512, 'x'));
    platform::Place place = place_of(dir.file("A.DAT"));
    place.name = "LINK.DAT";
    LinkOpened env;
    env.target = "A.DAT";
    platform::ByteFile file(env);
    ASSERT_FALSE(file.open(place, true)) << c.name;
    env.target = c.leads_to;
    EXPECT_EQ(file.as_opened(place), c.as_opened) << c.name;
  }
}

}  // namespace
