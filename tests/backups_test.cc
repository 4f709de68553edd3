// The backups -b keeps, run by run: the newest of each file is its .BAK,
// the older ones are numbered after it, a backup that already holds the
// file is kept as it is, and the checks refuse before the prompt what would
// lose one.  The built binary runs on a scratch copy of the demo board.
// The backups' permission bits and a run interrupted by a signal are in
// backups_posix_test.cc.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "backups_board.h"
#include "test_util.h"

namespace {

// The summary's last line, from the line after "Forced Write" to the
// prompt or the preview's notice; "<none>" when there is no such line.
std::string backup_line(const std::string& output) {
  size_t forced = output.find("\nForced Write (-f): ");
  if (forced == std::string::npos) {
    return "<no summary>";
  }
  size_t at = output.find('\n', forced + 1);
  if (at == std::string::npos || output.compare(at, 2, "\n\n") == 0) {
    return "<none>";
  }
  size_t end = output.find('\n', at + 1);
  return output.substr(at, end == std::string::npos ? end : end - at);
}

// Three -b -s runs in a row, the board and the list changed by hand before
// each: the newest backup is SYSMSG.BAK, the older ones SYSMSG.B01 and
// SYSMSG.B02, each the file as it was before its run, and the list's the
// same with the same numbers.
TEST(Backups, ThreeRunsKeepEveryVersion) {
  Board board;
  std::vector<std::string> dats, lists;
  const char* kLines[] = {
      "\n      Backup (-b): SYSMSG.BAK, SQUISH.BAK",
      "\n      Backup (-b): SYSMSG.BAK, SQUISH.BAK (the older ones become "
      "SYSMSG.B01, SQUISH.B01)",
      "\n      Backup (-b): SYSMSG.BAK, SQUISH.BAK (the older ones become "
      "SYSMSG.B02, SQUISH.B02)",
  };
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    // The operator changes an area's description and the list meanwhile.
    std::string dat = board.file("SYSMSG.DAT");
    dat.replace(7 * 512, 8, "Run " + std::to_string(run) + "   ");
    write_file(board.dir.file("SYSMSG.DAT"), dat);
    std::string list = board.file("SQUISH.CFG") + "EchoArea HAND." +
                       std::to_string(run) + " MSG\\HAND\r\n";
    write_file(board.dir.file("SQUISH.CFG"), list);
    dats.push_back(dat);
    lists.push_back(list);
    RunResult r = board.run({"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b", "-f",
                             "-x" + std::to_string(100 + run)});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(backup_line(r.output), kLines[run]);
    EXPECT_NE(board.file("SYSMSG.DAT"), dat) << "the run changed the board";
  }
  EXPECT_EQ(board.file("SYSMSG.BAK"), dats[2]);
  EXPECT_EQ(board.file("SYSMSG.B02"), dats[1]);
  EXPECT_EQ(board.file("SYSMSG.B01"), dats[0]);
  EXPECT_EQ(board.file("SQUISH.BAK"), lists[2]);
  EXPECT_EQ(board.file("SQUISH.B02"), lists[1]);
  EXPECT_EQ(board.file("SQUISH.B01"), lists[0]);
  EXPECT_EQ(list_folder(board.dir.path()),
            (std::vector<std::string>{"FIDONET.NA", "SQUISH.B01", "SQUISH.B02",
                                      "SQUISH.BAK", "SQUISH.CFG", "SYSMSG.B01",
                                      "SYSMSG.B02", "SYSMSG.BAK", "SYSMSG.DAT",
                                      "SYSMSG.IDX"}));
}

// A backup that already holds its file byte for byte is kept, and no other
// is written: a nightly -b run that changes nothing does not fill the
// folder.  The other file's backup goes on as ever.
TEST(Backups, ABackupAsTheFileIsIsKept) {
  struct Case {
    const char* name;
    bool dat_kept;   // SYSMSG.BAK holds SYSMSG.DAT already
    bool list_kept;  // SQUISH.BAK holds SQUISH.CFG already
    std::string line;
    std::vector<std::string> names;  // the backups afterwards
  } cases[] = {
      {"both as their files are",
       true,
       true,
       "\n      Backup (-b): SYSMSG.BAK, SQUISH.BAK (already as the files are)",
       {"SQUISH.BAK", "SYSMSG.BAK"}},
      {"the configuration file's",
       true,
       false,
       "\n      Backup (-b): SQUISH.BAK (the older one becomes SQUISH.B01); "
       "SYSMSG.BAK (already as the file is)",
       {"SQUISH.B01", "SQUISH.BAK", "SYSMSG.BAK"}},
      {"the list's",
       false,
       true,
       "\n      Backup (-b): SYSMSG.BAK (the older one becomes SYSMSG.B01); "
       "SQUISH.BAK (already as the file is)",
       {"SQUISH.BAK", "SYSMSG.B01", "SYSMSG.BAK"}},
  };
  for (const Case& c : cases) {
    Board board;
    std::string dat = board.file("SYSMSG.DAT");
    std::string list = board.file("SQUISH.CFG");
    write_file(board.dir.file("SYSMSG.BAK"), c.dat_kept ? dat : "older");
    write_file(board.dir.file("SQUISH.BAK"), c.list_kept ? list : "older");
    auto before = snapshot(board.dir);
    // A run that changes no record.
    RunResult r = board.run({"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b"});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.errors;
    EXPECT_EQ(backup_line(r.output), c.line) << c.name;
    auto after = snapshot(board.dir);
    std::vector<std::string> backups;
    for (const auto& [name, state] : after) {
      if (name.find(".B") != std::string::npos) {
        backups.push_back(name);
      }
    }
    EXPECT_EQ(backups, c.names) << c.name;
    // One kept is the very file it was, not a copy.
    if (c.dat_kept) {
      EXPECT_EQ(after["SYSMSG.BAK"], before["SYSMSG.BAK"]) << c.name;
    } else {
      EXPECT_EQ(after["SYSMSG.B01"], before["SYSMSG.BAK"]) << c.name;
      EXPECT_EQ(after["SYSMSG.BAK"].bytes, dat) << c.name;
    }
    if (c.list_kept) {
      EXPECT_EQ(after["SQUISH.BAK"], before["SQUISH.BAK"]) << c.name;
    } else {
      EXPECT_EQ(after["SQUISH.B01"], before["SQUISH.BAK"]) << c.name;
      EXPECT_EQ(after["SQUISH.BAK"].bytes, list) << c.name;
    }
  }
}

// Refused before the prompt, after the summary but before its backup line,
// with every file as it was.
TEST(Backups, WhatWouldLoseABackupIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {"the last number taken",
       [](const TempDir& d) {
         write_file(d.file("SYSMSG.BAK"), "older");
         write_file(d.file("SYSMSG.B07"), "old");
         write_file(d.file("SYSMSG.B99"), "oldest");
       },
       {"-cSYSMSG.DAT", "-b"},
       "\nSYSMSG.B99 exists: move the numbered backups of SYSMSG.DAT "
       "elsewhere first.\n"},
      {"the last number taken, in another case",
       [](const TempDir& d) {
         write_file(d.file("SYSMSG.BAK"), "older");
         write_file(d.file("sysmsg.b99"), "oldest");
       },
       {"-cSYSMSG.DAT", "-b"},
       "\nSYSMSG.B99 exists: move the numbered backups of SYSMSG.DAT "
       "elsewhere first.\n"},
      {"the last number taken by the list's",
       [](const TempDir& d) {
         write_file(d.file("SYSMSG.BAK"), "older");
         write_file(d.file("SQUISH.B99"), "oldest");
       },
       {"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b"},
       "\nSQUISH.B99 exists: move the numbered backups of SQUISH.CFG "
       "elsewhere first.\n"},
      {"two files with one backup",
       [](const TempDir& d) {
         std::rename(d.file("SYSMSG.DAT").c_str(), d.file("AREAS.DAT").c_str());
         std::rename(d.file("SYSMSG.IDX").c_str(), d.file("AREAS.IDX").c_str());
         std::rename(d.file("SQUISH.CFG").c_str(), d.file("AREAS.CFG").c_str());
       },
       {"-cAREAS.DAT", "-sAREAS.CFG", "-b"},
       "\nAREAS.BAK would be the backup of both AREAS.DAT and AREAS.CFG.\n"},
      {"two files with one backup, named in two cases",
       [](const TempDir& d) {
         std::rename(d.file("SYSMSG.DAT").c_str(), d.file("AREAS.DAT").c_str());
         std::rename(d.file("SYSMSG.IDX").c_str(), d.file("AREAS.IDX").c_str());
         std::rename(d.file("SQUISH.CFG").c_str(), d.file("areas.cfg").c_str());
       },
       {"-cAREAS.DAT", "-sareas.cfg", "-b"},
       "\nAREAS.BAK would be the backup of both AREAS.DAT and areas.cfg.\n"},
      {"a list named as its own backup",
       [](const TempDir& d) {
         std::rename(d.file("SQUISH.CFG").c_str(), d.file("AREAS.BAK").c_str());
       },
       {"-cSYSMSG.DAT", "-sAREAS.BAK", "-b"},
       "\nAREAS.BAK (-s) and AREAS.BAK (-b) are the same file.\n"},
      {"a new list named as the older backup",
       [](const TempDir& d) {
         write_file(d.file("SYSMSG.BAK"), "older");
         std::remove(d.file("SQUISH.CFG").c_str());
       },
       {"-cSYSMSG.DAT", "-ssysmsg.b01", "-b"},
       "\nSYSMSG.B01 (-b) and sysmsg.b01 (-s) are the same file.\n"},
      {"a backup that is a folder",
       [](const TempDir& d) { make_folder(d.file("SQUISH.BAK")); },
       {"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b"},
       "\nError writing SQUISH.BAK: not a regular file\n"},
  };
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preview ? ", preview" : ", run"));
      Board board;
      c.setup(board.dir);
      auto before = snapshot(board.dir);
      std::vector<std::string> args = c.args;
      if (preview) {
        args.push_back("-n");
      }
      RunResult r = board.run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, c.errors);
      EXPECT_EQ(backup_line(r.output), "<none>") << r.output;
      EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos);
      EXPECT_EQ(snapshot(board.dir), before);
    }
  }
}

// Short of the last number, or with nothing to rename, a run goes on.
TEST(Backups, TheLastNumberIsTaken) {
  Board board;
  std::string dat = board.file("SYSMSG.DAT");
  write_file(board.dir.file("SYSMSG.BAK"), "older");
  write_file(board.dir.file("SYSMSG.B98"), "oldest");
  RunResult r = board.run({"-cSYSMSG.DAT", "-b"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(board.file("SYSMSG.B99"), "older");
  EXPECT_EQ(board.file("SYSMSG.BAK"), dat);
  // Now SYSMSG.BAK holds the file, and nothing needs a number.
  r = board.run({"-cSYSMSG.DAT", "-b"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(backup_line(r.output),
            "\n      Backup (-b): SYSMSG.BAK (already as the file is)");
}

// The preview renames and writes nothing, and says what a run would.
TEST(Backups, ThePreviewSaysWhatItWouldDo) {
  struct Case {
    const char* name;
    bool older;  // SYSMSG.BAK and SQUISH.BAK there differ from their files
    bool list;   // with -s
    std::string line;
    std::string sentence;
  } cases[] = {
      {"first backups", false, true,
       "\n      Backup (-b): SYSMSG.BAK, SQUISH.BAK",
       "Backups would be written: SYSMSG.BAK, SQUISH.BAK.\n"},
      {"older ones renamed", true, true,
       "\n      Backup (-b): SYSMSG.BAK, SQUISH.BAK (the older ones become "
       "SYSMSG.B04, SQUISH.B04)",
       "Backups would be written: SYSMSG.BAK, SQUISH.BAK (the older ones "
       "would become SYSMSG.B04, SQUISH.B04).\n"},
      // Without -s the list is no file of the run's: its numbers count not.
      {"one renamed", true, false,
       "\n      Backup (-b): SYSMSG.BAK (the older one becomes SYSMSG.B01)",
       "Backup SYSMSG.BAK would be written (the older one would become "
       "SYSMSG.B01).\n"},
  };
  for (const Case& c : cases) {
    Board board;
    if (c.older) {
      write_file(board.dir.file("SYSMSG.BAK"), "older");
      write_file(board.dir.file("SQUISH.BAK"), "older list");
    }
    write_file(board.dir.file("squish.b03"), "older still");
    auto before = snapshot(board.dir);
    std::vector<std::string> args = {"-cSYSMSG.DAT", "-b", "-rN", "-n"};
    if (c.list) {
      args.push_back("-sSQUISH.CFG");
    }
    RunResult r = board.run(args, "");
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.errors;
    EXPECT_EQ(backup_line(r.output), c.line) << c.name;
    ASSERT_GE(r.output.size(), c.sentence.size()) << c.name;
    EXPECT_EQ(r.output.substr(r.output.size() - c.sentence.size()), c.sentence)
        << c.name << ": " << r.output;
    EXPECT_EQ(snapshot(board.dir), before) << c.name;
  }
  // And a backup that would stay.
  Board board;
  write_file(board.dir.file("SYSMSG.BAK"), board.file("SYSMSG.DAT"));
  RunResult r = board.run({"-cSYSMSG.DAT", "-b", "-n"}, "");
  EXPECT_NE(r.output.find("\nBackup SYSMSG.BAK would not be written: it is "
                          "already as the file is.\n"),
            std::string::npos)
      << r.output;
}

// The backups take the case of their files' extensions, as the index does,
// and the older ones are found in any case.
TEST(Backups, NamesTakeTheExtensionsCase) {
  Board board;
  std::rename(board.dir.file("SYSMSG.DAT").c_str(),
              board.dir.file("sysmsg.dat").c_str());
  std::rename(board.dir.file("SYSMSG.IDX").c_str(),
              board.dir.file("sysmsg.idx").c_str());
  std::rename(board.dir.file("SQUISH.CFG").c_str(),
              board.dir.file("squish.cfg").c_str());
  std::string dat = board.file("sysmsg.dat");
  write_file(board.dir.file("sysmsg.bak"), "older");
  write_file(board.dir.file("SYSMSG.B01"), "oldest");
  RunResult r = board.run({"-csysmsg.dat", "-ssquish.cfg", "-b"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(backup_line(r.output),
            "\n      Backup (-b): sysmsg.bak, squish.bak (the older one "
            "becomes sysmsg.b02)");
  EXPECT_EQ(board.file("sysmsg.b02"), "older");
  EXPECT_EQ(board.file("sysmsg.bak"), dat);
  EXPECT_EQ(board.file("squish.bak"), "EchoArea OLD MSG\\OLD \r\n");
  EXPECT_EQ(board.file("SYSMSG.B01"), "oldest");
}

}  // namespace
