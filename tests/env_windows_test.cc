// The Env and the place lookup on Windows, against the system itself (or
// Wine): identities, devices, long names, the lock by sharing, holding a
// file to be replaced, replacing it, space, and where typed names lead.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/place.h"
#include "platform/windows_text.h"
#include "test_util.h"

namespace {

using platform::EntryKind;
using platform::Env;
using platform::FileStatus;
using platform::Folder;
using platform::OpenFor;
using platform::Place;
using platform::WayRefusal;

Env& env() { return platform::system_env(); }

std::wstring wide(const std::string& s) { return platform::to_utf16(s); }

// Empties the folder depth first, since RemoveDirectoryW removes only an empty one. A folder that
// is a reparse point is not entered, so a link made by a test goes while the files it leads to are
// left to their own folder's turn. Failures are passed over: cleaning up decides no test.
void remove_tree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      // FindFirstFileW lists these two along with the real entries. Following ".." would climb out
      // of the scratch folder and delete its neighbours.
      if (name == L"." || name == L"..") {
        continue;
      }
      std::wstring inner = path + L"\\" + name;
      // DeleteFileW refuses a read-only file, and HoldingRefusesAFileInUseOrReadOnly leaves one
      // behind.
      SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The inner path is built on the outer one, so a "\\?\" prefix given by the caller carries
        // down to every level.
        remove_tree(inner);
      } else if (!DeleteFileW(inner.c_str())) {
        // DeleteFileW fails on a link to a folder. RemoveDirectoryW takes away the link itself and
        // not its target.
        RemoveDirectoryW(inner.c_str());
      }
    } while (FindNextFileW(find, &found));
    // An open search keeps a handle on the folder, which would stop its removal below.
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

// A scratch folder of its own under %TEMP%, the working folder while the
// test runs, and its whole name in UTF-8 ("C:\users\...\Temp\korvane-...").
class WindowsEnvTest : public testing::Test {
 protected:
  // The order matters: the folder is made, the old working folder is remembered, and then the
  // process moves. The tests can then use bare names such as "a.dat" next to the whole names that
  // file() gives.
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    std::wstring base(temp, n);
    // GetTempPathW ends its answer with a backslash. It is taken off so that the joined name holds
    // single ones and dir_ can be compared byte for byte with the paths the Env returns.
    if (base.back() == L'\\') {
      base.pop_back();
    }
    // Counts up until a name is free: process 1234 tries korvane-env-1234-0, then
    // korvane-env-1234-1 if an earlier process with that number left the first behind. An error
    // other than "already exists" ends the set-up, as another number would not cure it.
    for (int i = 0;; ++i) {
      root_ = base + L"\\korvane-env-" +
              std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(i);
      if (CreateDirectoryW(root_.c_str(), nullptr)) {
        break;
      }
      ASSERT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    }
    wchar_t here[MAX_PATH + 1];
    DWORD m = GetCurrentDirectoryW(MAX_PATH + 1, here);
    saved_ = std::wstring(here, m);
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    dir_ = platform::to_utf8(root_);
  }
  // The working folder is put back first, because Windows does not remove a folder that is some
  // process's working folder.
  void TearDown() override {
    SetCurrentDirectoryW(saved_.c_str());
    // With the "\\?\" prefix the names may be longer than MAX_PATH, which the tree built by
    // NamesPastMaxPathWork needs.
    remove_tree(L"\\\\?\\" + root_);
  }

  // A path of the scratch folder, "" for the folder itself.
  std::string file(const std::string& name) const { return dir_ + "\\" + name; }

  // Writes through the system directly, so that a fault in the Env cannot hide in the set-up of
  // its own test. The ASSERTs leave this helper and not the test that called it, and they require
  // it to return void.
  static void write(const std::string& path, const std::string& bytes,
                    DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    std::wstring name = wide(path);
    // MAX_PATH (260) counts the closing NUL, so a name of 260 characters no longer fits. The
    // prefix also turns off the handling of "/", "." and "..", so a long path must be given whole
    // and with backslashes.
    if (name.size() >= MAX_PATH) {
      name = L"\\\\?\\" + name;
    }
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD done = 0;
    ASSERT_TRUE(
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr));
    CloseHandle(h);
  }
  // Gives at most the first 4096 bytes. A file that cannot be opened, for whatever reason, gives
  // "<missing>", which no test here writes as content, so it cannot pass for an empty file.
  static std::string read(const std::string& path) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      return "<missing>";
    }
    char buf[4096];
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    CloseHandle(h);
    return std::string(buf, got);
  }
  // Makes one level only: the parent folder must be there already.
  static void make_folder(const std::string& path) {
    ASSERT_TRUE(CreateDirectoryW(wide(path).c_str(), nullptr)) << path;
  }

  // The same folder is kept twice: root_ in UTF-16 for direct system calls, dir_ in UTF-8 for the
  // Env and for comparing paths.
  std::wstring root_;
  std::wstring saved_;
  std::string dir_;
};

// The place a name leads to, which must be found.
Place found(const std::string& typed) {
  Place place;
  WayRefusal why;
  // Success means that the way to the name could be followed, not that the file is there:
  // "new.dat" is found with `exists` false. EXPECT is used because an ASSERT cannot stand in a
  // function that returns a value.
  EXPECT_TRUE(platform::locate(env(), typed, &place, &why))
      << typed << ": " << why.error;
  return place;
}

TEST_F(WindowsEnvTest, TwoNamesOfOneFileHaveOneIdentity) {
  make_folder(file("sub"));
  write(file("a.dat"), "a");
  write(file("b.dat"), "b");
  // A hard link is a second name for the same file on disk, so its identity has to match although
  // neither the name nor the path does.
  ASSERT_TRUE(CreateHardLinkW(wide(file("link.dat")).c_str(),
                              wide(file("a.dat")).c_str(), nullptr));
  struct Case {
    const char* name;
    std::string one;
    std::string other;
    bool same;
  } cases[] = {
      {"one name twice", "a.dat", file("a.dat"), true},
      {"the case differs", "A.DAT", "a.dat", true},
      {"through a folder and back", "sub\\..\\a.dat", ".\\a.dat", true},
      {"forward slashes", dir_ + "/a.dat", "a.dat", true},
      {"a hard link", "link.dat", "a.dat", true},
      {"two files", "a.dat", "b.dat", false},
      {"a file and its folder", "a.dat", "sub", false},
  };
  for (const Case& c : cases) {
    Place one = found(c.one);
    Place other = found(c.other);
    ASSERT_TRUE(one.exists && other.exists) << c.name;
    // Identities left at zero would compare equal, and the rows that expect `same` would pass
    // without anything having been looked up.
    EXPECT_NE(one.status.id.index, 0u) << c.name;
    EXPECT_EQ(one.status.id == other.status.id, c.same) << c.name;
    // Each row names two entries of the scratch folder itself. "sub\..\a.dat" ends there too, so
    // the folder's identity agrees even where the files differ.
    EXPECT_EQ(one.folder_status.id, other.folder_status.id) << c.name;
  }
}

TEST_F(WindowsEnvTest, DevicesAreNoRegularFiles) {
  // A device name keeps its meaning behind a folder on some systems, so the whole path is tried as
  // well as the bare name. The string has to outlive the array, which holds a pointer into it.
  const std::string in_folder = file("NUL");
  const char* devices[] = {"NUL",  "CON",     "nul",
                           "COM1", "NUL.dat", in_folder.c_str()};
  for (const char* name : devices) {
    Place place;
    WayRefusal why;
    std::string full;
    ASSERT_EQ(env().full_path(name, &full), 0) << name;
    // Compares pointers, not text, so just the first entry is held to this exact spelling; "nul"
    // is another pointer.
    if (name == devices[0]) {
      EXPECT_EQ(full, "\\\\.\\NUL");
    }
    // The system's own answer decides what to expect: a full path that starts with "\\.\" is a
    // device, and anything else has to be an ordinary name that does not exist here.
    if (full.compare(0, 4, "\\\\.\\") != 0) {
      // "NUL.dat" is a device name on some Windows only.
      EXPECT_TRUE(platform::locate(env(), name, &place, &why)) << name;
      EXPECT_FALSE(place.exists) << name << " is " << full;
      continue;
    }
    ASSERT_TRUE(platform::locate(env(), name, &place, &why)) << name;
    EXPECT_TRUE(place.exists) << name;
    EXPECT_EQ(place.status.kind, EntryKind::kOther) << name;
    // The name comes back as typed, not in the "\\.\" form that full_path gives.
    EXPECT_EQ(place.path(), name) << name;
    // Opened, it is not a regular file either; or it does not open.
    int fd = env().open(place.at(), place.name.c_str(), OpenFor::kReading);
    if (fd >= 0) {
      FileStatus status;
      EXPECT_EQ(env().status(fd, &status), 0) << name;
      EXPECT_EQ(status.kind, EntryKind::kOther) << name;
      EXPECT_EQ(env().close(fd), 0) << name;
    }
  }
}

TEST_F(WindowsEnvTest, NamesPastMaxPathWork) {
  std::string path = dir_;
  // Each pass adds 33 characters and makes one folder, as CreateDirectoryW does not make missing
  // parents. The loop stops at 300 or more, well past MAX_PATH.
  while (path.size() < 300) {
    path += "\\folder-of-a-long-name-0123456789";
    std::wstring name = L"\\\\?\\" + wide(path);
    ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr)) << path;
  }
  std::string typed = path + "\\SYSMSG.DAT";
  ASSERT_GT(typed.size(), 300u);
  write(typed, "long");
  Place place = found(typed);
  ASSERT_TRUE(place.exists);
  // The tests add the "\\?\" prefix for their own calls, but the Env is given the plain name, and
  // the plain name is what path() must show.
  EXPECT_EQ(place.path(), typed);
  EXPECT_EQ(place.status.kind, EntryKind::kRegular);
  EXPECT_EQ(place.status.size, 4u);
  int fd =
      env().open(place.at(), place.name.c_str(), OpenFor::kReadingAndWriting);
  ASSERT_GE(fd, 0) << errno;
  EXPECT_EQ(env().write_at(fd, "LONG", 4, 0), 4);
  char buf[8] = {};
  // Eight bytes are asked for and four are there: a short count at the end of the file is no
  // error.
  EXPECT_EQ(env().read_at(fd, buf, sizeof buf, 0), 4);
  EXPECT_EQ(std::string(buf, 4), "LONG");
  EXPECT_EQ(env().close(fd), 0);
  std::vector<std::string> names;
  ASSERT_EQ(env().list_folder(place.at(), &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"SYSMSG.DAT"});
  // A new name there too, made and renamed.
  std::string temp = "SYSMSG.DAT.XXXXXX";
  // make_temp writes the name it chose over the X's in `temp`, and the rename below needs that
  // name.
  fd = env().make_temp(place.at(), &temp);
  ASSERT_GE(fd, 0) << errno;
  EXPECT_EQ(env().close(fd), 0);
  EXPECT_EQ(
      env().rename(place.at(), temp.c_str(), place.at(), "SYSMSG.IDX", false),
      0)
      << errno;
  EXPECT_TRUE(found(path + "\\SYSMSG.IDX").exists);
}

// Opening locks: a run opens its file for reading and writing, a preview
// for reading; neither may open while the other has it, and another
// program may still read it.
// A run or a preview opens the file, then locks it, as the tool does.
TEST_F(WindowsEnvTest, AnOpenFileIsLockedAgainstWriters) {
  write(file("SYSMSG.DAT"), "records");
  // Looked up once for all the rows. Opening goes by the folder held in `place` and the name in
  // it, so no row depends on a fresh lookup.
  Place place = found("SYSMSG.DAT");
  enum Opener { kRun, kPreview, kReader, kWriter };
  struct Case {
    const char* name;
    Opener first;
    Opener second;
    int error;  // of the second, 0 when it opens
  } cases[] = {
      {"a run during a run", kRun, kRun, EBUSY},
      {"a preview during a run", kRun, kPreview, EBUSY},
      {"a run during a preview", kPreview, kRun, EBUSY},
      {"two previews", kPreview, kPreview, 0},
      {"a program reading during a run", kRun, kReader, 0},
      {"a run while a program writes", kWriter, kRun, EBUSY},
      {"a preview while a program writes", kWriter, kPreview, EBUSY},
      {"a run while a program reads", kReader, kRun, 0},
  };
  // One of `fd` and `handle` is set, according to whether the opener went through the Env or
  // straight to the system. Both keep their "none" value when the opening failed, which lets
  // close() take any of them.
  struct Opened {
    int fd = -1;
    HANDLE handle = INVALID_HANDLE_VALUE;
    int error = 0;
  };
  auto open = [&](Opener who) {
    Opened o;
    if (who == kRun || who == kPreview) {
      o.fd = env().open(
          place.at(), place.name.c_str(),
          who == kRun ? OpenFor::kReadingAndWriting : OpenFor::kReading);
      o.error = o.fd < 0 ? errno : 0;
      // As the run takes it: opened, then locked.
      if (o.fd >= 0 && env().lock(o.fd, who == kRun, false) != 0) {
        // Kept before the close, which may set errno itself.
        o.error = errno;
        env().close(o.fd);
        o.fd = -1;
      }
    } else {
      // The outside program shares reading and writing, so a refusal is owed to what it asks for
      // and to the tool's own way of opening, not to a greedy outsider.
      o.handle = CreateFileW(
          wide(file("SYSMSG.DAT")).c_str(),
          who == kWriter ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
          nullptr);
      // Any failure of the outside program is put down as EBUSY. The one row that opens it second
      // expects success, so the exact error is not compared.
      o.error = o.handle == INVALID_HANDLE_VALUE ? EBUSY : 0;
    }
    return o;
  };
  auto close = [&](const Opened& o) {
    if (o.fd >= 0) {
      EXPECT_EQ(env().close(o.fd), 0);
    }
    if (o.handle != INVALID_HANDLE_VALUE) {
      CloseHandle(o.handle);
    }
  };
  for (const Case& c : cases) {
    Opened first = open(c.first);
    ASSERT_EQ(first.error, 0) << c.name;
    Opened second = open(c.second);
    EXPECT_EQ(second.error, c.error) << c.name;
    // Both are closed before the next row, whose first opener must find the file free.
    close(second);
    close(first);
  }
}

TEST_F(WindowsEnvTest, HoldingRefusesAFileInUseOrReadOnly) {
  write(file("SYSMSG.IDX"), "index");
  write(file("READONLY.IDX"), "index", FILE_ATTRIBUTE_READONLY);
  write(file("FREE.IDX"), "index");
  Place place = found("SYSMSG.IDX");
  // This reader does not share deletion, the usual case of a program that simply has the file
  // open. Both ways of holding have to refuse it.
  HANDLE other = CreateFileW(wide(file("SYSMSG.IDX")).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  for (bool share_reading : {false, true}) {
    EXPECT_EQ(env().hold(place.at(), "SYSMSG.IDX", share_reading), -1);
    EXPECT_TRUE(errno == EBUSY || errno == EACCES) << errno;
  }
  CloseHandle(other);

  EXPECT_EQ(env().hold(place.at(), "READONLY.IDX", false), -1);
  EXPECT_EQ(errno, EACCES);
  // may_write has to agree with hold on the read-only file, and it takes "." as the folder itself.
  EXPECT_EQ(env().may_write(place.at(), "READONLY.IDX"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(env().may_write(place.at(), "FREE.IDX"), 0);
  EXPECT_EQ(env().may_write(place.at(), "."), 0);

  // Held alone, no other program opens it, nor this one; let go, it opens
  // again.
  int held = env().hold(place.at(), "FREE.IDX", false);
  ASSERT_GE(held, 0) << errno;
  // Asks for no more than reading and shares reading and writing, so what stops it is the hold.
  HANDLE late = CreateFileW(wide(file("FREE.IDX")).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(late, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(env().open(place.at(), "FREE.IDX", OpenFor::kReading), -1);
  // Closing the descriptor is what lets the hold go; the openings after this depend on it.
  EXPECT_EQ(env().close(held), 0);
  // Held sharing reading (a backup the run reads itself), the run's own
  // reading goes on.
  held = env().hold(place.at(), "FREE.IDX", true);
  ASSERT_GE(held, 0) << errno;
  int reading = env().open(place.at(), "FREE.IDX", OpenFor::kReading);
  EXPECT_GE(reading, 0) << errno;
  env().close(reading);
  EXPECT_EQ(env().close(held), 0);
  int fd = env().open(place.at(), "FREE.IDX", OpenFor::kReading);
  EXPECT_GE(fd, 0) << errno;
  env().close(fd);
}

// A program that holds the index open sharing everything, its deletion
// too, was not found before the prompt, and the rename after the pass
// failed: a hold alone finds it, whatever it shares.
TEST_F(WindowsEnvTest, AHoldAloneFindsAHolderThatSharesEverything) {
  write(file("SYSMSG.IDX"), "index");
  Place place = found("SYSMSG.IDX");
  struct Case {
    const char* name;
    DWORD share;
  } cases[] = {
      {"sharing everything",
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"sharing reading and deleting", FILE_SHARE_READ | FILE_SHARE_DELETE},
  };
  for (const Case& c : cases) {
    HANDLE other = CreateFileW(wide(file("SYSMSG.IDX")).c_str(), GENERIC_READ,
                               c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.name;
    // The hold asks for the file with nobody else on it, so it fails even where the other side
    // would let its file be renamed or deleted.
    EXPECT_EQ(env().hold(place.at(), "SYSMSG.IDX", false), -1) << c.name;
    EXPECT_EQ(errno, EBUSY) << c.name;
    CloseHandle(other);
    // Held again once the other handle is gone: the refusal was due to that handle, and the
    // refused attempt left nothing open that would block this one.
    int held = env().hold(place.at(), "SYSMSG.IDX", false);
    EXPECT_GE(held, 0) << c.name << ": let go, it is held";
    env().close(held);
  }
}

// A program that has the file open for its attributes alone: Windows lets
// such an open pass every share mode, and so may Wine.
TEST_F(WindowsEnvTest, AHoldAloneAndAHolderOfTheAttributesAlone) {
  write(file("SYSMSG.IDX"), "index");
  Place place = found("SYSMSG.IDX");
  HANDLE other =
      CreateFileW(wide(file("SYSMSG.IDX")).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  int held = env().hold(place.at(), "SYSMSG.IDX", false);
  // Both outcomes are accepted, since the system decides. The handles are closed first because
  // GTEST_SKIP returns from the test at once.
  if (held >= 0) {
    env().close(held);
    CloseHandle(other);
    GTEST_SKIP() << "the system lets a hold pass a holder of the attributes "
                    "alone";
  }
  EXPECT_EQ(errno, EBUSY);
  CloseHandle(other);
}

// Walks through a whole replacement in the order it needs: hold the old file, make and fill the
// temporary one, give it the old file's attributes, flush and close it, let the old file go,
// rename.
TEST_F(WindowsEnvTest, AReplacementKeepsTheHiddenAttribute) {
  write(file("AREAS.BBS"), "old list", FILE_ATTRIBUTE_HIDDEN);
  Place place = found("AREAS.BBS");
  ASSERT_TRUE(place.exists);
  ASSERT_TRUE(place.status.attributes & FILE_ATTRIBUTE_HIDDEN);
  int held = env().hold(place.at(), place.name.c_str(), false);
  ASSERT_GE(held, 0) << errno;

  std::string temp = "AREAS.BBS.XXXXXX";
  int fd = env().make_temp(place.at(), &temp);
  ASSERT_GE(fd, 0) << errno;
  // Nine characters for "AREAS.BBS", one for the dot and six in place of the X's: the name changes
  // and its length does not.
  EXPECT_EQ(temp.size(), 16u);
  EXPECT_NE(temp, "AREAS.BBS.XXXXXX");
  // Made to be nobody else's while it is written.
  EXPECT_EQ(env().open(place.at(), temp.c_str(), OpenFor::kReading), -1);
  // Room is claimed before writing, and the file's size grows to 4096 with it. set_length must
  // then cut it back to the 8 bytes written, or the new list would end in filler.
  EXPECT_EQ(env().allocate(fd, 4096), 0);
  FileStatus status;
  ASSERT_EQ(env().status(fd, &status), 0);
  EXPECT_EQ(status.size, 4096u);
  EXPECT_EQ(status.kind, EntryKind::kRegular);
  EXPECT_EQ(env().write_at(fd, "new list", 8, 0), 8);
  EXPECT_EQ(env().set_length(fd, 8), 0);
  // place.status was read before the replacement was made, so it still describes the old, hidden
  // file.
  EXPECT_EQ(env().take_permissions(fd, &place.status), 0);
  EXPECT_EQ(env().sync(fd), 0);
  EXPECT_EQ(env().close(fd), 0);
  // The hold has to end before the rename: Windows does not replace a file that is open without
  // its deletion being shared.
  EXPECT_EQ(env().close(held), 0);

  // Not over an existing file unless asked to.
  EXPECT_EQ(
      env().rename(place.at(), temp.c_str(), place.at(), "AREAS.BBS", false),
      -1);
  EXPECT_EQ(errno, EEXIST);
  // Works on the same temporary file, so this also shows that the refused rename above left it
  // where it was.
  ASSERT_EQ(
      env().rename(place.at(), temp.c_str(), place.at(), "AREAS.BBS", true), 0)
      << errno;
  EXPECT_EQ(read(file("AREAS.BBS")), "new list");
  DWORD attributes = GetFileAttributesW(wide(file("AREAS.BBS")).c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY) << attributes;
  std::vector<std::string> names;
  // A single name is left, so the temporary file was moved into place and not copied.
  ASSERT_EQ(env().list_folder(place.at(), &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"AREAS.BBS"});
  EXPECT_EQ(found("AREAS.BBS").status.size, 8u);
}

TEST_F(WindowsEnvTest, ReadingPastTheEndGivesNothing) {
  write(file("short.dat"), "abc");
  Place place = found("short.dat");
  int fd = env().open(place.at(), "short.dat", OpenFor::kReading);
  ASSERT_GE(fd, 0) << errno;
  char buf[8];
  // The file is 3 bytes long: from offset 1 two are left, and from offset 3 none, which is the end
  // and no error.
  EXPECT_EQ(env().read_at(fd, buf, sizeof buf, 1), 2);
  EXPECT_EQ(env().read_at(fd, buf, sizeof buf, 3), 0);
  // 2^33 is 0 in its lower 32 bits. An offset cut to 32 bits would read "abc" from the start and
  // return 3.
  EXPECT_EQ(env().read_at(fd, buf, sizeof buf, uint64_t(1) << 33), 0);
  EXPECT_EQ(env().write_at(fd, "x", 1, 0), -1);  // opened for reading
  EXPECT_EQ(env().close(fd), 0);
  // A second close has to fail cleanly. Nothing may be opened between the two, as a new file could
  // be given the same number.
  EXPECT_EQ(env().close(fd), -1);
  EXPECT_EQ(errno, EBADF);
}

// A default Folder() stands for the working folder, so "sub" is looked up in the scratch folder.
TEST_F(WindowsEnvTest, AFolderOpensForReadingOnly) {
  make_folder(file("sub"));
  int fd = env().open(Folder(), "sub", OpenFor::kReading);
  ASSERT_GE(fd, 0) << errno;
  FileStatus status;
  EXPECT_EQ(env().status(fd, &status), 0);
  EXPECT_EQ(status.kind, EntryKind::kFolder);
  env().close(fd);
  // The wish to write is what is refused, with EISDIR, and not the folder as such: the same name
  // opened for reading above.
  EXPECT_EQ(env().open(Folder(), "sub", OpenFor::kReadingAndWriting), -1);
  EXPECT_EQ(errno, EISDIR);
}

TEST_F(WindowsEnvTest, RoomIsThatOfTheFolderVolume) {
  // "new.dat" is not there. Room is asked of the folder, so a file still to be made can be
  // measured for beforehand.
  Place place = found("new.dat");
  platform::FreeSpace space;
  ASSERT_EQ(env().free_space(place.at(), &space), 0) << errno;
  EXPECT_GT(space.available, 0u);
  // The volume reported with the free space must be the one in the folder's identity, so that
  // files can be matched to the room they would share.
  EXPECT_EQ(space.file_system, place.folder_status.id.volume);
  platform::FreeSpace here;
  ASSERT_EQ(env().free_space(Folder(), &here), 0) << errno;
  EXPECT_EQ(here.file_system, space.file_system);
}

TEST_F(WindowsEnvTest, TypedNamesLeadWhereWindowsSays) {
  make_folder(file("x"));
  write(file("x\\y.dat"), "y");
  write(file("a"), "a");
  // The first three characters are the drive's root, which takes the scratch folder to be on a
  // drive with a letter.
  std::string drive = dir_.substr(0, 3);  // "C:\"
  std::string slashed = dir_;             // "C:/users/..."
  for (char& c : slashed) {
    c = c == '\\' ? '/' : c;
  }
  struct Case {
    const char* name;
    std::string typed;
    bool found;  // else refused with `error`
    int error;
    std::string path;  // Place::path()
    std::string in;    // the folder, whole
    bool exists;
  } cases[] = {
      {"relative in a folder", "x\\y.dat", true, 0, "x\\y.dat", file("x"),
       true},
      {"relative with a slash", "x/y.dat", true, 0, "x\\y.dat", file("x"),
       true},
      {"whole with slashes", slashed + "/x/y.dat", true, 0,
       slashed + "/x/y.dat", file("x"), true},
      // The folder as typed, the name as the disk holds it.
      {"in another case", "X\\Y.DAT", true, 0, "X\\y.dat", file("x"), true},
      {"whole", file("x\\y.dat"), true, 0, file("x\\y.dat"), file("x"), true},
      {"whole, to be made", file("x\\new.dat"), true, 0, file("x\\new.dat"),
       file("x"), false},
      {"from the working folder", ".\\a", true, 0, "a", dir_, true},
      {"a bare name", "a", true, 0, "a", dir_, true},
      {"from the drive's working folder", dir_.substr(0, 2) + "a", true, 0,
       dir_.substr(0, 2) + "a", dir_, true},
      {"a bare name to be made", "SYSMSG.IDX", true, 0, "SYSMSG.IDX", dir_,
       false},
      {"up and down", "x\\..\\a", true, 0, "x\\..\\a", dir_, true},
      {"a folder itself", "x", true, 0, "x", dir_, true},
      {"the drive's root", drive, true, 0, drive, drive, true},
      {"a missing folder", "nosuch\\a", false, ENOENT, "", "", false},
      {"a missing whole folder", file("nosuch\\a"), false, ENOENT, "", "",
       false},
      {"a file as a folder", "a\\b", false, ENOTDIR, "", "", false},
      {"nothing", "", false, ENOENT, "", "", false},
  };
  for (const Case& c : cases) {
    Place place;
    WayRefusal why;
    bool ok = platform::locate(env(), c.typed, &place, &why);
    ASSERT_EQ(ok, c.found) << c.name << ": " << why.error;
    // A refused row has no place to compare: it checks that the refusal came from the system and
    // with which error.
    if (!ok) {
      EXPECT_EQ(why.kind, WayRefusal::Kind::kSystem) << c.name;
      EXPECT_EQ(why.error, c.error) << c.name;
      continue;
    }
    EXPECT_EQ(place.path(), c.path) << c.name;
    EXPECT_EQ(place.exists, c.exists) << c.name;
    // The folder held is the one named whole.
    Folder in;
    FileStatus in_status;
    // path() shows what was typed, which proves nothing about where it led. Opening the expected
    // folder by its whole name and comparing identities does.
    ASSERT_EQ(env().open_entry(Folder(), c.in.c_str(), &in, &in_status), 0)
        << c.name;
    env().close_entry(in);
    EXPECT_EQ(place.folder_status.id, in_status.id) << c.name;
    EXPECT_EQ(place.folder_status.kind, EntryKind::kFolder) << c.name;
  }
  std::string full;
  // full_path resolves the "..", while path() above keeps "x\..\a" as typed.
  ASSERT_EQ(env().full_path("x\\..\\a", &full), 0);
  EXPECT_EQ(full, file("a"));
  std::string here;
  ASSERT_EQ(env().working_folder(&here), 0);
  EXPECT_EQ(here, dir_);
}

// None of these files exists, so they have no identities to compare: the answer has to come from
// the folder each would be made in and from its name.
TEST_F(WindowsEnvTest, NewFilesAreTheSameWhateverTheirCase) {
  make_folder(file("x"));
  struct Case {
    const char* name;
    const char* one;
    const char* other;
    bool same;
  } cases[] = {
      {"one name", "new.dat", "new.dat", true},
      {"in another case", "new.dat", "NEW.DAT", true},
      {"through the folder's name", "x\\new.dat", "X\\..\\x\\NEW.dat", true},
      {"two names", "new.dat", "old.dat", false},
      {"two folders", "new.dat", "x\\new.dat", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::same_new_file(found(c.one), found(c.other)), c.same)
        << c.name;
  }
}

TEST_F(WindowsEnvTest, NamesAreUtf8) {
  const std::string name = "\xc3\x84rger \xe2\x82\xac.dat";  // "Ärger €.dat"
  write(file(name), "u");
  Place place = found(name);
  EXPECT_TRUE(place.exists);
  EXPECT_EQ(place.status.size, 1u);
  std::vector<std::string> names;
  ASSERT_EQ(env().list_folder(place.at(), &names), 0);
  // The listing must give back the same UTF-8 bytes that were typed, after the way through UTF-16
  // and back.
  EXPECT_EQ(names, std::vector<std::string>{name});
  EXPECT_EQ(env().unlink(place.at(), name.c_str()), 0);
  EXPECT_FALSE(found(name).exists);
  // The name is gone after the first unlink, so the second reports ENOENT instead of success.
  EXPECT_EQ(env().unlink(place.at(), name.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(WindowsEnvTest, AHeldFolderStaysWhereItIs) {
  make_folder(file("held"));
  // The file does not exist yet. What `place` holds open is the folder, and that is what blocks
  // the move below.
  Place place = found("held\\a.dat");
  EXPECT_FALSE(
      MoveFileExW(wide(file("held")).c_str(), wide(file("moved")).c_str(), 0));
  // Its files still come and go.
  write(file("held\\a.dat"), "a");
  EXPECT_EQ(env().rename(place.at(), "a.dat", place.at(), "b.dat", false), 0)
      << errno;
  EXPECT_EQ(env().unlink(place.at(), "b.dat"), 0) << errno;
  // Assigning an empty Place drops the hold on the folder. The same move that failed above then
  // succeeds, so it was the hold that stopped it.
  place = Place();
  EXPECT_TRUE(
      MoveFileExW(wide(file("held")).c_str(), wide(file("moved")).c_str(), 0));
}

// A symbolic link is a link when opened as an entry; the place lookup
// goes where it leads, for the folder and for the file.
TEST_F(WindowsEnvTest, LinksAreFollowed) {
  make_folder(file("real"));
  write(file("real\\SYSMSG.DAT"), "data");
  // Making links takes a right that an ordinary account may lack, so failure skips the test. The
  // attributes are asked for last, to catch a system that reports success without making the link.
  if (!CreateSymbolicLinkW(wide(file("linked")).c_str(), L"real",
                           SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      !CreateSymbolicLinkW(wide(file("real\\LINK.DAT")).c_str(), L"SYSMSG.DAT",
                           0) ||
      GetFileAttributesW(wide(file("linked")).c_str()) ==
          INVALID_FILE_ATTRIBUTES) {
    // Wine 8 says it made them and makes nothing.
    GTEST_SKIP() << "no symbolic links here: " << GetLastError();
  }
  Folder entry;
  FileStatus status;
  // open_entry stops at the link itself, which is what lets read_link ask where it leads. locate,
  // used below, goes on to the target.
  ASSERT_EQ(env().open_entry(Folder(), "linked", &entry, &status), 0) << errno;
  EXPECT_EQ(status.kind, EntryKind::kLink);
  std::string target;
  EXPECT_EQ(env().read_link(entry, &target), 0) << errno;
  EXPECT_EQ(target, "real");
  env().close_entry(entry);

  Place real = found("real\\SYSMSG.DAT");
  Place through_folder = found("linked\\SYSMSG.DAT");
  Place through_file = found("real\\LINK.DAT");
  EXPECT_TRUE(through_folder.exists);
  EXPECT_EQ(through_folder.status.id, real.status.id);
  EXPECT_EQ(through_folder.folder_status.id, real.folder_status.id);
  // The path keeps the link's name as typed although the identities are those of the real folder
  // and file.
  EXPECT_EQ(through_folder.path(), "linked\\SYSMSG.DAT");
  EXPECT_TRUE(through_file.exists);
  EXPECT_EQ(through_file.status.id, real.status.id);
  EXPECT_EQ(through_file.status.kind, EntryKind::kRegular);
}

TEST_F(WindowsEnvTest, TheRunIsNobodyInParticular) {
  // The answers here are fixed ones: no privileged user, a user number shown as plain digits, and
  // the largest 64-bit value where there is no limit on a file's size.
  platform::RunUser user = env().run_user();
  EXPECT_FALSE(user.privileged);
  EXPECT_EQ(env().user_name(0), "0");
  EXPECT_EQ(env().file_size_limit(), UINT64_MAX);
  Folder root;
  FileStatus status;
  ASSERT_EQ(env().open_root(&root, &status), 0);
  EXPECT_EQ(status.kind, EntryKind::kFolder);
  env().close_entry(root);
}

}  // namespace

namespace {

// A program held SYSMSG.IDX or SQUISH.CFG open while sharing its deletion:
// the run wrote the records and then failed at the rename, status 2, the
// index stale.  Now such a holder is found before the prompt, and the run
// is refused with every file as it was; with no holder, the run's own
// reading of the list for its backup does not get in its way.
TEST(WindowsRun, AFileHeldOpenSharingEverythingIsFoundBeforeThePrompt) {
  struct Case {
    const char* held;  // "" for none
    int status;
  } cases[] = {{"SYSMSG.IDX", 1}, {"SQUISH.CFG", 1}, {"", 0}};
  // Each row gets a fresh board, so a run that does go through leaves nothing for the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.held ? c.held : "nothing held");
    TempDir dir;
    copy_demo_board(dir);
    write_file(dir.file("SQUISH.CFG"), "EchoArea OLD MSG\\OLD \r\n");
    auto before = snapshot(dir);
    HANDLE other = INVALID_HANDLE_VALUE;
    if (*c.held) {
      // Held by the test's own process while the binary runs as another, with every kind of
      // sharing granted, so ordinary reading and renaming would not notice it.
      other = CreateFileW(
          platform::to_utf16(dir.file(c.held)).c_str(), GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(other, INVALID_HANDLE_VALUE);
    }
    RunResult r = run_binary(dir.path(),
                             {"-cSYSMSG.DAT", "-q", "-sSQUISH.CFG", "-b"}, "y");
    if (other != INVALID_HANDLE_VALUE) {
      CloseHandle(other);
    }
    EXPECT_EQ(r.status, c.status) << r.errors;
    if (*c.held) {
      EXPECT_EQ(r.errors, "\n" + std::string(c.held) +
                              " is in use by another run or program.\n");
      // The "y" was waiting on standard input, so the missing prompt shows that the run stopped
      // before asking and not because of the answer.
      EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos);
      EXPECT_EQ(snapshot(dir), before);
    } else {
      EXPECT_EQ(r.errors, "");
      // The backup holds the list as it was before the run, which had to read the file while
      // keeping others off it.
      EXPECT_EQ(read_file(dir.file("SQUISH.BAK")),
                "EchoArea OLD MSG\\OLD \r\n");
    }
  }
}

// A killed run's temporary file whose name is in another case than the
// one typed was left behind: leftovers are found in any case, named before
// the prompt and removed by the run.
TEST(WindowsRun, ALeftoverInAnotherCaseIsNamedAndRemoved) {
  TempDir dir;
  copy_demo_board(dir);
  write_file(dir.file("sysmsg.idx.korvane-7KaSfe"), "left by a kill");
  RunResult r = run_binary(dir.path(), {"-cSYSMSG.DAT", "-q"}, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  // rfind with position 0 is a test for "starts with". The text after the bracket is left out of
  // the comparison.
  EXPECT_EQ(r.errors.rfind("\nAn earlier run on SYSMSG.DAT did not finish: it "
                           "left sysmsg.idx.korvane-7KaSfe (",
                           0),
            0u)
      << r.errors;
  std::vector<std::string> names = list_folder(dir.path());
  EXPECT_EQ(std::find(names.begin(), names.end(), "sysmsg.idx.korvane-7KaSfe"),
            names.end());
}

// Typed in another case than the disk holds it, the configuration file
// gives a new index named as the board names its files.
TEST(WindowsRun, ANewIndexIsNamedInTheCaseOnDisk) {
  TempDir dir;
  copy_demo_board(dir);
  // With the index gone the run has to make one, and so has to choose the case of its name.
  std::remove(dir.file("SYSMSG.IDX").c_str());
  RunResult r = run_binary(dir.path(), {"-csysmsg.dat", "-q"}, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  // The name is looked for in the folder's listing, because opening "SYSMSG.IDX" would succeed
  // whatever the case on disk.
  std::vector<std::string> names = list_folder(dir.path());
  EXPECT_NE(std::find(names.begin(), names.end(), "SYSMSG.IDX"), names.end())
      << r.output;
}

}  // namespace
