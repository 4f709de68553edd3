// --undo swaps the configuration file and its newest backup: the file as it
// is becomes the newest backup, the older one numbered, and the backup that
// was newest is put back; the index and the Squish list then are those of a
// run on the records put back.  The built binary runs on scratch boards.
// An undo after a run interrupted by SIGINT, against another run's flock,
// under a file-size limit and on a full small mount is in
// undo_posix_test.cc.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "board_bytes.h"
#include "test_util.h"
#include "undo_board.h"

namespace {

// The sentence a preview of a run that changes no field gives of the
// Squish list for the records `dat`, from the list `list`.
std::string preview_list_sentence(const std::string& dat,
                                  const std::string& list) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), dat);
  write_file(dir.file("SYSMSG.IDX"), "");
  write_file(dir.file("SQUISH.CFG"), list);
  RunResult r =
      run_binary(dir.path(), {"-cSYSMSG.DAT", "-sSQUISH.CFG", "-n"}, "");
  size_t at = r.output.find("\nSquish list SQUISH.CFG");
  EXPECT_NE(at, std::string::npos) << r.output;
  size_t end = r.output.find('\n', at + 1);
  return r.output.substr(at + 1, end - at);
}

// Changes the board by hand, as the board's own setup might, and runs -b
// -s; `*before` gets the file and the list as they were before the run.
void changed_and_run(Board* board, int run, std::string* dat_before,
                     std::string* list_before) {
  std::string dat = board->file("SYSMSG.DAT");
  dat.replace(7 * 512, 8, "Run " + std::to_string(run) + "   ");
  board->put("SYSMSG.DAT", dat);
  std::string list = board->file("SQUISH.CFG") + "EchoArea HAND." +
                     std::to_string(run) + " MSG\\HAND\r\n";
  board->put("SQUISH.CFG", list);
  *dat_before = dat;
  *list_before = list;
  RunResult r = board->run({"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b", "-f",
                            "-x" + std::to_string(100 + run)});
  ASSERT_EQ(r.status, 0) << r.errors;
}

// After one, two and three -b -s runs, --undo puts back the file as it was
// before the last one, keeps the file as it was as the newest backup, and
// leaves the index and the list a run on the records put back leaves; a
// second --undo undoes the first.
TEST(Undo, PutsBackTheFileAsItWasBeforeTheLastRun) {
  for (int runs = 1; runs <= 3; ++runs) {
    SCOPED_TRACE(std::to_string(runs) + " runs");
    Board board;
    std::string dat_before, list_before;
    for (int run = 0; run < runs; ++run) {
      ASSERT_NO_FATAL_FAILURE(
          changed_and_run(&board, run, &dat_before, &list_before));
    }
    std::string dat_after = board.file("SYSMSG.DAT");
    std::string list_after = board.file("SQUISH.CFG");
    std::string older = "SYSMSG.B0" + std::to_string(runs);

    RunResult r = board.run({"-cSYSMSG.DAT", "--undo", "-sSQUISH.CFG"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(last_lines(r.output), undo_line(older));
    EXPECT_NE(r.output.find("\n\nOkay to continue? \n\nWriting Index. . . (& "
                            "writing SQUISH.CFG). . . Done.\n"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(board.file("SYSMSG.DAT") == dat_before) << "the file put back";
    EXPECT_TRUE(board.file("SYSMSG.BAK") == dat_after) << "the file as it was";
    EXPECT_TRUE(board.file(older) == dat_before);
    Derived fresh = fresh_run(dat_before, list_after);
    EXPECT_EQ(board.file("SYSMSG.IDX"), fresh.idx);
    EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat_before));
    EXPECT_EQ(board.file("SQUISH.CFG"), fresh.list);
    // The list's backups are left alone.
    EXPECT_EQ(board.file("SQUISH.BAK"), list_before);

    // Undone again: the file as it was before the first undo.
    std::string older_again = "SYSMSG.B0" + std::to_string(runs + 1);
    r = board.run({"--undo", "-sSQUISH.CFG", "-cSYSMSG.DAT"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(last_lines(r.output), undo_line(older_again));
    EXPECT_TRUE(board.file("SYSMSG.DAT") == dat_after) << "redone";
    EXPECT_TRUE(board.file("SYSMSG.BAK") == dat_before);
    EXPECT_TRUE(board.file(older_again) == dat_after);
    EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat_after));
    EXPECT_EQ(board.file("SQUISH.CFG"),
              fresh_run(dat_after, board.file("SQUISH.CFG")).list);
  }
}

// The backup holds other areas than the file, or another piece after its
// last whole record: the file takes the backup's bytes and length, and the
// summary says what is lost.
TEST(Undo, TakesTheBackupsLengthAndTrailingPiece) {
  Board demo;
  const std::string dat = demo.file("SYSMSG.DAT");  // 9 areas
  const std::string two = dat.substr(512, 1024);    // 2 more areas
  struct Case {
    const char* name;
    std::string now, back;
    std::string warning;
  } cases[] = {
      {"areas removed since", dat, dat + two,
       "\n    Undo (--undo): SYSMSG.BAK holds 11 areas, SYSMSG.DAT 9: areas "
       "added or removed since are lost"},
      {"areas added since", dat + two + "tail", dat,
       "\n    Undo (--undo): SYSMSG.BAK holds 9 areas, SYSMSG.DAT 11: areas "
       "added or removed since are lost"},
      {"one area, a piece after it", dat.substr(0, 512) + "x",
       dat.substr(0, 1024) + std::string(300, 'p'),
       "\n    Undo (--undo): SYSMSG.BAK holds 2 areas, SYSMSG.DAT 1: areas "
       "added or removed since are lost"},
      {"another trailing piece", dat + "abc", dat + "wxyz12", ""},
      {"a trailing piece gone", dat + "abc", dat, ""},
      {"a trailing piece back", dat, dat + "abc", ""},
      {"a longer piece cut", dat + std::string(400, 'q'), dat + "ab", ""},
      {"no areas left", dat, "",
       "\n    Undo (--undo): SYSMSG.BAK holds 0 areas, SYSMSG.DAT 9: areas "
       "added or removed since are lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool preview : {true, false}) {
      Board board;
      board.put("SYSMSG.DAT", c.now);
      board.put("SYSMSG.BAK", c.back);
      auto before = snapshot(board.dir);
      std::vector<std::string> args = {"-cSYSMSG.DAT", "--undo",
                                       "-sSQUISH.CFG"};
      if (preview) {
        args.push_back("-n");
      }
      RunResult r = board.run(args, "y");
      ASSERT_EQ(r.status, 0) << r.errors;
      EXPECT_EQ(last_lines(r.output), undo_line("SYSMSG.B01") + c.warning);
      if (preview) {
        EXPECT_EQ(snapshot(board.dir), before);
        continue;
      }
      EXPECT_TRUE(board.file("SYSMSG.DAT") == c.back);
      EXPECT_TRUE(board.file("SYSMSG.BAK") == c.now);
      EXPECT_TRUE(board.file("SYSMSG.B01") == c.back);
      EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(c.back));
      EXPECT_EQ(board.file("SQUISH.CFG"), fresh_run(c.back, kList).list);
    }
  }
}

// The preview shows each area that would change back, field by field, and
// what the index and the list would hold; it writes nothing.
TEST(Undo, ThePreviewShowsWhatWouldChangeBack) {
  Board board;
  std::string dat = board.file("SYSMSG.DAT");
  // The file as a run left it: HOLYSMOKE (record 3) given a description
  // and a read level, ANSI_ART (record 5) another path, and two areas more.
  std::string now = dat;
  now.replace(3 * 512, 7, "Smokers");
  now[3 * 512 + 206] = 0x40;
  now.replace(5 * 512 + 72, 4, "MSG2");
  now += dat.substr(7 * 512, 1024);
  board.put("SYSMSG.BAK", dat);
  board.put("SYSMSG.DAT", now);
  auto before = snapshot(board.dir);
  RunResult r = board.run({"-cSYSMSG.DAT", "--undo", "-sSQUISH.CFG", "-n"}, "");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(snapshot(board.dir), before);
  EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos);
  size_t notice = r.output.find("\n\nPreview: nothing will be written.\n");
  ASSERT_NE(notice, std::string::npos) << r.output;
  EXPECT_EQ(r.output.substr(notice),
            "\n\nPreview: nothing will be written.\n"
            "\nHOLYSMOKE (area 4)\n"
            "  description: \"Smokers\" -> \"\"\n"
            "  read level: Normal -> none\n"
            "\nANSI_ART (area 6)\n"
            "  other fields: as the backup holds them\n"
            "\nMONKEY_BUS (area 8)\n"
            "  goes: the backup holds no such area\n"
            "\nLOCAL.CHAT (area 9)\n"
            "  goes: the backup holds no such area\n"
            "\n4 of 11 areas would change back.\n"
            // The index as it is now was made for the 9 records before.
            "Index SYSMSG.IDX would hold 9 entries (198 bytes); it does not "
            "describe the records now (it holds 9 entries for 11 records).\n" +
                preview_list_sentence(dat, kList) +
                "SYSMSG.BAK would be put back (kept as SYSMSG.B01; the file "
                "as it is now would become SYSMSG.BAK).\n");
}

// A backup that already holds the file: nothing changes but the index and
// the list, made again, and no backup is written or renamed.
TEST(Undo, ABackupAsTheFileIsChangesNothing) {
  Board board;
  std::string dat = board.file("SYSMSG.DAT");
  board.put("SYSMSG.BAK", dat);
  auto before = snapshot(board.dir);
  RunResult r = board.run({"-cSYSMSG.DAT", "--undo"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(last_lines(r.output),
            "\n    Undo (--undo): SYSMSG.BAK put back (it is already as the "
            "file is: nothing changes)");
  auto after = snapshot(board.dir);
  EXPECT_EQ(after["SYSMSG.DAT"], before["SYSMSG.DAT"]);
  EXPECT_EQ(after["SYSMSG.BAK"], before["SYSMSG.BAK"]);
  EXPECT_EQ(after["SYSMSG.IDX"].bytes, expected_index(dat));
  EXPECT_EQ(after.size(), before.size());
}

// Every reason an undo is refused, in a run and in a preview: before the
// prompt, with every file as it was.
TEST(Undo, IsRefusedBeforeThePromptForEachReason) {
  struct Case {
    const char* name;
    std::function<void(const Board&)> setup;
    std::vector<std::string> args;
    std::string errors;
    bool summary;  // shown: the refusal comes after it
  } cases[] = {
      {"another option",
       {},
       {"-cSYSMSG.DAT", "--undo", "-q"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n",
       false},
      {"-b",
       {},
       {"-b", "-cSYSMSG.DAT", "--undo"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n",
       false},
      {"a descriptions list",
       {},
       {"--undo", "-cSYSMSG.DAT", "-dFIDONET.NA"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n",
       false},
      {"the listing",
       {},
       {"--undo", "-cSYSMSG.DAT", "-l"},
       "\n--undo takes only -c, -s, --fidoconfig and -n.\n",
       false},
      {"no backup",
       [](const Board& b) { std::remove(b.dir.file("SYSMSG.BAK").c_str()); },
       {"-cSYSMSG.DAT", "--undo"},
       "\nNo backup of SYSMSG.DAT to undo from.\n",
       true},
      {"a backup that is a folder",
       [](const Board& b) {
         std::remove(b.dir.file("SYSMSG.BAK").c_str());
         make_folder(b.dir.file("SYSMSG.BAK"));
       },
       {"-cSYSMSG.DAT", "--undo"},
       "\nError reading SYSMSG.BAK: not a regular file\n",
       true},
      {"a backup that is no area file",
       [](const Board& b) {
         std::string bak = b.file("SYSMSG.BAK");
         bak.replace(512, 70, std::string(70, 'T'));
         b.put("SYSMSG.BAK", bak);
       },
       {"-cSYSMSG.DAT", "--undo"},
       "\nSYSMSG.BAK is not a LORA message areas configuration file "
       "(record 2).\n",
       true},
      {"the backup a link to the file",
       [](const Board& b) {
         std::remove(b.dir.file("SYSMSG.BAK").c_str());
         make_hard_link(b.dir.file("SYSMSG.DAT"), b.dir.file("SYSMSG.BAK"));
       },
       {"-cSYSMSG.DAT", "--undo"},
       "\nSYSMSG.DAT (-c) and SYSMSG.BAK (--undo) are the same file.\n",
       true},
      {"the list named as the backup",
       {},
       {"-cSYSMSG.DAT", "--undo", "-sSYSMSG.BAK"},
       "\nSYSMSG.BAK (-s) and SYSMSG.BAK (--undo) are the same file.\n",
       true},
      {"the last number taken",
       [](const Board& b) { b.put("SYSMSG.B99", "oldest"); },
       {"-cSYSMSG.DAT", "--undo"},
       "\nSYSMSG.B99 exists: move the numbered backups of SYSMSG.DAT "
       "elsewhere first.\n",
       true},
  };
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preview ? ", preview" : ", run"));
      Board board;
      // An earlier run's backup, and a file changed since.
      std::string dat = board.file("SYSMSG.DAT");
      board.put("SYSMSG.BAK", dat);
      dat[3 * 512] = 'X';
      board.put("SYSMSG.DAT", dat);
      if (c.setup) {
        c.setup(board);
      }
      auto before = snapshot(board.dir);
      std::vector<std::string> args = c.args;
      if (preview) {
        args.push_back("-n");
      }
      RunResult r = board.run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, c.errors);
      if (c.summary) {
        EXPECT_EQ(last_lines(r.output), "") << "no Undo line: " << r.output;
      } else {
        EXPECT_EQ(r.output, "");
      }
      EXPECT_EQ(r.output.find("Okay to continue?"), std::string::npos);
      EXPECT_EQ(snapshot(board.dir), before);
    }
  }
}

}  // namespace
