#include "platform/place.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fault_env.h"
#include "test_util.h"

namespace {

TEST(FindPlace, DosNamesOnACaseSensitiveFileSystem) {
  TempDir dir;
  mkdir(dir.file("Lora").c_str(), 0755);
  write_file(dir.file("Lora/SysMsg.Dat"), "a");
  write_file(dir.file("Lora/both.na"), "lower");
  write_file(dir.file("Lora/BOTH.NA"), "upper");
  struct Case {
    const char* typed;  // names the case
    const char* found;  // the file's path; nullptr: its folder is missing
    bool exists;
  } cases[] = {
      {"Lora/SysMsg.Dat", "Lora/SysMsg.Dat", true},
      {"LORA/SYSMSG.DAT", "Lora/SysMsg.Dat", true},
      {"lora/sysmsg.dat", "Lora/SysMsg.Dat", true},
      {"LORA//./SYSMSG.DAT", "Lora/SysMsg.Dat", true},
      {"LORA/both.na", "Lora/both.na", true},  // an exact match wins
      {"LORA/BOTH.NA", "Lora/BOTH.NA", true},
      {"LORA/Both.Na", "Lora/BOTH.NA", true},  // else the first in byte order
      {"LORA/SYSMSG.IDX", "Lora/SYSMSG.IDX", false},  // where it would be
      {"LORA/SYSM\xc5G.DAT", "Lora/SYSM\xc5G.DAT", false},
      {"NOSUCH/SYSMSG.DAT", nullptr, false},
      {"Lora/SysMsg.Dat/X", nullptr, false},  // a file is no folder
  };
  for (const Case& c : cases) {
    platform::Place place;
    platform::WayRefusal why;
    bool ok = platform::locate(platform::system_env(),
                               dir.path() + "/" + c.typed, &place, &why);
    EXPECT_EQ(ok, c.found != nullptr) << c.typed;
    if (ok) {
      EXPECT_EQ(place.path(), dir.path() + "/" + c.found) << c.typed;
      EXPECT_EQ(place.exists, c.exists) << c.typed;
    } else {
      EXPECT_EQ(why.kind, platform::WayRefusal::Kind::kSystem) << c.typed;
      EXPECT_TRUE(why.error == ENOENT || why.error == ENOTDIR) << c.typed;
    }
  }
}

// The folders are read through the run's Env: a folder that cannot be
// listed finds no name by its case, while a name as typed is still found.
TEST(FindPlace, FoldersAreReadThroughTheEnv) {
  TempDir dir;
  write_file(dir.file("SysMsg.Dat"), "a");
  struct Case {
    const char* typed;  // names the case
    bool exists;
  } cases[] = {
      {"SysMsg.Dat", true},
      {"SYSMSG.DAT", false},
  };
  for (const Case& c : cases) {
    FaultEnv env;
    env.inject(FileOp::kFolder, 1, EACCES);
    platform::Place place;
    platform::WayRefusal why;
    bool ok = platform::locate(env, dir.file(c.typed), &place, &why);
    EXPECT_EQ(ok && place.exists, c.exists) << c.typed;
  }
  FaultEnv env;
  platform::Place place;
  platform::WayRefusal why;
  ASSERT_TRUE(platform::locate(env, dir.file("SYSMSG.DAT"), &place, &why));
  EXPECT_EQ(place.path(), dir.file("SysMsg.Dat"));
  EXPECT_GE(env.calls(FileOp::kFolder), 1);
}

TEST(FindPlace, LinksAreFollowedToTheirTarget) {
  TempDir dir;
  mkdir(dir.file("board").c_str(), 0755);
  write_file(dir.file("board/SYSMSG.DAT"), "a");
  ASSERT_EQ(symlink("board/SYSMSG.DAT", dir.file("LINK.DAT").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("board").c_str(), dir.file("ABS").c_str()), 0);
  ASSERT_EQ(symlink("LOOP", dir.file("LOOP").c_str()), 0);
  ASSERT_EQ(symlink("board/NEW.CFG", dir.file("DANGLING").c_str()), 0);
  struct Case {
    const char* typed;  // names the case
    const char* found;  // nullptr: refused, with `error`
    int error;
  } cases[] = {
      {"LINK.DAT", "board/SYSMSG.DAT", 0},
      {"link.dat", "board/SYSMSG.DAT", 0},
      {"ABS/SYSMSG.DAT", "board/SYSMSG.DAT", 0},
      {"ABS", "board", 0},
      {"DANGLING", "board/NEW.CFG", 0},  // a file to be made goes there
      {"LOOP", nullptr, ELOOP},
  };
  for (const Case& c : cases) {
    platform::Place place;
    platform::WayRefusal why;
    bool ok = platform::locate(platform::system_env(), dir.file(c.typed),
                               &place, &why);
    ASSERT_EQ(ok, c.found != nullptr) << c.typed;
    if (ok) {
      EXPECT_EQ(place.path(), dir.file(c.found)) << c.typed;
    } else {
      EXPECT_EQ(why.error, c.error) << c.typed;
    }
  }
}

// A run whose user may not go up from its working folder to "/" (a folder
// above it closed to that user) took "/" by its name, which an emulator
// serves from a folder of its own (qemu-user's -L): every name from "/"
// was then looked for in the wrong tree.  The walk is done by a child that
// stands in such a folder: as root, one that has become user nobody; else
// one whose folder above is closed to its owner too.
TEST(FindPlace, FromRootWhereverTheRunStands) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  make_folder(dir.file("board"));
  write_file(dir.file("board/SYSMSG.DAT"), "a");
  make_folder(dir.file("closed"));
  make_folder(dir.file("closed/here"));
  const platform::Place want = place_of(dir.file("board/SYSMSG.DAT"));
  bool as_root = geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (as_root) {
    ASSERT_EQ(chmod(dir.file("closed").c_str(), 0700), 0);
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir.file("closed/here").c_str()) != 0) {
      _exit(3);
    }
    if (as_root ? setgid(kNobody) != 0 || setuid(kNobody) != 0
                : chmod(dir.file("closed").c_str(), 0) != 0) {
      _exit(4);
    }
    platform::Place place;
    platform::WayRefusal why;
    bool found = platform::locate(platform::system_env(),
                                  dir.file("board/SYSMSG.DAT"), &place, &why);
    _exit(!found                                                  ? 5
          : !place.exists || !(place.status.id == want.status.id) ? 6
                                                                  : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(dir.file("closed").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "3: could not enter the folder, 4: could not close the way up, 5: "
         "the walk stopped, 6: it found another file";
}

// Which folders and links a run may use, by who owns them.  Planting a file
// of another user takes the superuser, so this runs as root only.
TEST(FindPlace, OnlyFoldersAndLinksTheRunMayTrust) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "not root: files of other users cannot be made";
  }
  constexpr uid_t kBbs = 4242, kCarol = 4244;
  constexpr gid_t kFido = 4243;
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  for (const char* folder : {"safe", "bbs", "fido", "world", "sticky"}) {
    ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
  }
  ASSERT_EQ(chown(dir.file("bbs").c_str(), kBbs, kBbs), 0);
  ASSERT_EQ(chown(dir.file("fido").c_str(), 0, kFido), 0);
  ASSERT_EQ(chmod(dir.file("fido").c_str(), 02775), 0);
  ASSERT_EQ(chmod(dir.file("world").c_str(), 0757), 0);
  ASSERT_EQ(chmod(dir.file("sticky").c_str(), 01777), 0);
  for (const char* file :
       {"safe/SYSMSG.DAT", "bbs/SYSMSG.DAT", "fido/SYSMSG.DAT",
        "world/SYSMSG.DAT", "sticky/SYSMSG.DAT"}) {
    write_file(dir.file(file), "a");
  }
  struct Link {
    const char* name;
    const char* target;
    uid_t owner;
  } links[] = {
      {"safe/ROOT.DAT", "SYSMSG.DAT", 0},
      {"safe/BBS.DAT", "SYSMSG.DAT", kBbs},
      {"safe/CAROL.DAT", "SYSMSG.DAT", kCarol},
      {"safe/TOBBS.DAT", "../bbs/SYSMSG.DAT", 0},
      {"safe/CAROLDIR", ".", kCarol},
      {"bbs/OWN.DAT", "SYSMSG.DAT", kBbs},
  };
  for (const Link& l : links) {
    ASSERT_EQ(symlink(l.target, dir.file(l.name).c_str()), 0) << l.name;
    ASSERT_EQ(lchown(dir.file(l.name).c_str(), l.owner, l.owner), 0) << l.name;
  }
  using Kind = platform::WayRefusal::Kind;
  const platform::RunUser root{0, 0, true};
  const platform::RunUser bbs{kBbs, kBbs, false};
  const platform::RunUser capable{kBbs, kBbs, true};  // a capability held
  struct Case {
    const char* name;
    platform::RunUser user;
    const char* typed;
    bool ok;
    Kind kind;
    const char* who;    // who else writes the folder, or owns the link
    const char* where;  // the folder or the link, in the scratch folder
    bool link_is_name;
  } cases[] = {
      {"root, root's folder", root, "safe/SYSMSG.DAT", true, Kind::kSystem, "",
       "", false},
      {"root, a new file in root's folder", root, "safe/NEW.CFG", true,
       Kind::kSystem, "", "", false},
      {"root, root's link", root, "safe/ROOT.DAT", true, Kind::kSystem, "", "",
       false},
      {"root, a folder of the board's user", root, "bbs/SYSMSG.DAT", false,
       Kind::kWritableFolder, "user 4242", "bbs", false},
      {"root, a file to be made there", root, "bbs/NEW.CFG", false,
       Kind::kWritableFolder, "user 4242", "bbs", false},
      {"root, a folder its group can write", root, "fido/SYSMSG.DAT", false,
       Kind::kWritableFolder, "group 4243", "fido", false},
      {"root, a folder every user can write", root, "world/SYSMSG.DAT", false,
       Kind::kWritableFolder, "every user", "world", false},
      {"root, a sticky folder", root, "sticky/SYSMSG.DAT", false,
       Kind::kWritableFolder, "every user", "sticky", false},
      {"root, the board user's link", root, "safe/BBS.DAT", false,
       Kind::kForeignLink, "user 4242", "safe/BBS.DAT", true},
      {"root, root's link into the user's folder", root, "safe/TOBBS.DAT",
       false, Kind::kWritableFolder, "user 4242", "bbs", false},
      {"a capability, the user's own folder", capable, "bbs/SYSMSG.DAT", false,
       Kind::kWritableFolder, "user 4242", "bbs", false},
      {"a capability, the user's own link", capable, "safe/BBS.DAT", false,
       Kind::kForeignLink, "user 4242", "safe/BBS.DAT", true},
      {"the user, its own folder", bbs, "bbs/SYSMSG.DAT", true, Kind::kSystem,
       "", "", false},
      {"the user, its own link", bbs, "bbs/OWN.DAT", true, Kind::kSystem, "",
       "", false},
      {"the user, root's link", bbs, "safe/ROOT.DAT", true, Kind::kSystem, "",
       "", false},
      {"the user, root's folders", bbs, "fido/SYSMSG.DAT", true, Kind::kSystem,
       "", "", false},
      {"the user, another user's link", bbs, "safe/CAROL.DAT", false,
       Kind::kForeignLink, "user 4244", "safe/CAROL.DAT", true},
      {"the user, another user's link on the way", bbs,
       "safe/CAROLDIR/SYSMSG.DAT", false, Kind::kForeignLink, "user 4244",
       "safe/CAROLDIR", false},
  };
  for (const Case& c : cases) {
    FaultEnv env;
    env.pretend_user = true;
    env.user = c.user;
    platform::Place place;
    platform::WayRefusal why;
    bool ok = platform::locate(env, dir.file(c.typed), &place, &why);
    ASSERT_EQ(ok, c.ok) << c.name;
    if (!ok) {
      EXPECT_EQ(why.kind, c.kind) << c.name;
      EXPECT_EQ(why.who, c.who) << c.name;
      EXPECT_EQ(why.where, dir.file(c.where)) << c.name;
      EXPECT_EQ(why.privileged, c.user.privileged) << c.name;
      if (c.kind == Kind::kForeignLink) {
        EXPECT_EQ(why.link_is_name, c.link_is_name) << c.name;
      }
    }
  }
}

}  // namespace
