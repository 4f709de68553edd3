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
#include <map>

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

// The summary's line of an undo that puts back the list's backup of the
// same run: "... (kept as SQUISH.B03; ...)", or when that backup already
// holds the list, "(it is already as the list is)".
std::string list_line(const std::string& older, bool same) {
  return "\n    Undo (--undo): SQUISH.BAK put back into SQUISH.CFG, updated "
         "from the records " +
         (same ? std::string("(it is already as the list is)")
               : "(kept as " + older +
                     "; the list as it is now becomes SQUISH.BAK)");
}

// After one, two and three -b -s runs, --undo puts back the file as it was
// before the last one, keeps the file as it was as the newest backup, and
// leaves the index a run on the records put back leaves; the list's backup
// of the same run (SQUISH.BAK) is put back and updated from those records
// as a run updates a list, the list as it was kept as SQUISH.BAK (-s used
// to update the present list, so that lines the run commented out stayed
// commented out).  A second --undo undoes the first.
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
    std::string number = "B0" + std::to_string(runs);
    std::string older = "SYSMSG." + number;

    // A run that changed none of the list's lines kept a backup of the
    // list as it is.
    bool same = list_before == list_after;
    RunResult r = board.run({"-cSYSMSG.DAT", "--undo", "-sSQUISH.CFG"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(last_lines(r.output),
              undo_line(older) + list_line("SQUISH." + number, same));
    EXPECT_NE(r.output.find("\n\nOkay to continue? \n\nWriting Index. . . (& "
                            "writing SQUISH.CFG). . . Done.\n"),
              std::string::npos)
        << r.output;
    std::string kept = same ? "(it is already as the list is)"
                            : "(kept as SQUISH." + number +
                                  "; the list as it was became SQUISH.BAK)";
    EXPECT_NE(r.output.find("\nSQUISH.BAK was put back into SQUISH.CFG, "
                            "updated from the records " +
                            kept + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(board.file("SYSMSG.DAT") == dat_before) << "the file put back";
    EXPECT_TRUE(board.file("SYSMSG.BAK") == dat_after) << "the file as it was";
    EXPECT_TRUE(board.file(older) == dat_before);
    Derived fresh = fresh_run(dat_before, list_before);
    EXPECT_EQ(board.file("SYSMSG.IDX"), fresh.idx);
    EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat_before));
    EXPECT_EQ(board.file("SQUISH.CFG"), fresh.list)
        << "the list's backup, updated from the records put back";
    EXPECT_EQ(board.file("SQUISH.BAK"), list_after) << "the list as it was";
    EXPECT_EQ(file_exists(board.dir.file("SQUISH." + number)), !same);
    if (!same) {
      EXPECT_EQ(board.file("SQUISH." + number), list_before);
    }
    std::string list_undone = board.file("SQUISH.CFG");

    // Undone again: the file as it was before the first undo.
    std::string again = "B0" + std::to_string(runs + 1);
    r = board.run({"--undo", "-sSQUISH.CFG", "-cSYSMSG.DAT"});
    ASSERT_EQ(r.status, 0) << r.errors;
    same = list_undone == list_after;
    EXPECT_EQ(last_lines(r.output), undo_line("SYSMSG." + again) +
                                        list_line("SQUISH." + again, same));
    EXPECT_TRUE(board.file("SYSMSG.DAT") == dat_after) << "redone";
    EXPECT_TRUE(board.file("SYSMSG.BAK") == dat_before);
    EXPECT_TRUE(board.file("SYSMSG." + again) == dat_after);
    EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(dat_after));
    EXPECT_EQ(board.file("SQUISH.CFG"), fresh_run(dat_after, list_after).list);
    EXPECT_EQ(board.file("SQUISH.BAK"), list_undone);
  }
}

// --undo -s used to update the present list from the records put back, so
// that lines the run had commented out stayed so and options it had
// dropped stayed dropped, though the list's backup of the same run held
// them.  The list's backup of the same number as the one put back
// (SQUISH.BAK with SYSMSG.BAK, SQUISH.B02 with SYSMSG.B02) is now put back
// and updated from the records, the present list kept as the newest
// backup; with none, the present list is updated as before (and a list
// already as the records say is not touched).  The summary says which.
// So for a backup --undo names, and beside a .BAK of the list's own, which
// takes the next number (such a list was updated as it was, and --undo=
// left the list's backups alone).
TEST(Undo, PutsBackTheListsBackupOfTheSameRun) {
  Board demo;
  const std::string dat = demo.file("SYSMSG.DAT");
  std::string back = dat;
  back.replace(2 * 512, 5, "Older");
  const std::string now = kList;  // the list as it is
  const std::string older =
      "; by hand\r\nEchoArea HOLYSMOKE MSG\\HOLY\\ -$m500\r\n";
  const std::string newer = "; the list's newest backup\r\n" + now;
  const std::string kNone = "<none>";
  const std::string fresh_older = fresh_run(back, older).list;
  const std::string fresh_now = fresh_run(back, now).list;
  struct Case {
    const char* name;
    std::map<std::string, std::string> laid_out;  // besides SYSMSG.DAT
    std::string list;                             // SQUISH.CFG before
    std::string line;                             // the summary's list line
    std::map<std::string, std::string> after;     // kNone: no such file
    const char* undo = "--undo";                  // or the one chosen
  } cases[] = {
      {"the .BAK's",
       {{"SYSMSG.BAK", back}, {"SQUISH.BAK", older}},
       now,
       "SQUISH.BAK put back into SQUISH.CFG, updated from the records (kept "
       "as SQUISH.B01; the list as it is now becomes SQUISH.BAK)",
       {{"SQUISH.CFG", fresh_older},
        {"SQUISH.BAK", now},
        {"SQUISH.B01", older}}},
      {"a numbered one's",
       {{"SYSMSG.B01", dat}, {"SYSMSG.B02", back}, {"SQUISH.B02", older}},
       now,
       "SQUISH.B02 put back into SQUISH.CFG, updated from the records (it "
       "stays SQUISH.B02; the list as it is now becomes SQUISH.BAK)",
       {{"SQUISH.CFG", fresh_older},
        {"SQUISH.BAK", now},
        {"SQUISH.B02", older},
        {"SQUISH.B03", kNone}}},
      {"a numbered one's beside the list's own .BAK",
       {{"SYSMSG.B01", dat},
        {"SYSMSG.B02", back},
        {"SQUISH.BAK", newer},
        {"SQUISH.B02", older}},
       now,
       "SQUISH.B02 put back into SQUISH.CFG, updated from the records (it "
       "stays SQUISH.B02; SQUISH.BAK kept as SQUISH.B03; the list as it is "
       "now becomes SQUISH.BAK)",
       {{"SQUISH.CFG", fresh_older},
        {"SQUISH.BAK", now},
        {"SQUISH.B02", older},
        {"SQUISH.B03", newer},
        {"SQUISH.B04", kNone}}},
      {"a chosen one's, beside the .BAKs",
       {{"SYSMSG.BAK", dat},
        {"SYSMSG.B01", back},
        {"SQUISH.BAK", newer},
        {"SQUISH.B01", older}},
       now,
       "SQUISH.B01 put back into SQUISH.CFG, updated from the records "
       "(SQUISH.BAK kept as SQUISH.B02; the list as it is now becomes "
       "SQUISH.BAK)",
       {{"SQUISH.CFG", fresh_older},
        {"SQUISH.BAK", now},
        {"SQUISH.B01", older},
        {"SQUISH.B02", newer},
        {"SQUISH.B03", kNone}},
       "--undo=B01"},
      {"a chosen one's, none of its number",
       {{"SYSMSG.BAK", dat}, {"SYSMSG.B01", back}, {"SQUISH.BAK", newer}},
       now,
       "SQUISH.CFG updated from the records put back (no SQUISH.B01 to put "
       "back)",
       {{"SQUISH.CFG", fresh_now},
        {"SQUISH.BAK", newer},
        {"SQUISH.B01", kNone}},
       "--undo=b01"},
      {"none of the same run",
       {{"SYSMSG.BAK", back}, {"SQUISH.B01", older}},
       now,
       "SQUISH.CFG updated from the records put back (no SQUISH.BAK to put "
       "back)",
       {{"SQUISH.CFG", fresh_now},
        {"SQUISH.BAK", kNone},
        {"SQUISH.B01", older}}},
      {"none, and the list already as the records say",
       {{"SYSMSG.BAK", back}},
       fresh_now,
       "SQUISH.CFG updated from the records put back (no SQUISH.BAK to put "
       "back)",
       {{"SQUISH.CFG", fresh_now}, {"SQUISH.BAK", kNone}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    for (const auto& [name, bytes] : c.laid_out) {
      board.put(name, bytes);
    }
    board.put("SQUISH.CFG", c.list);
    EntryState list = entry_state(board.dir.file("SQUISH.CFG"));
    // The preview says the same, in its tense, and changes nothing.
    auto laid_out = snapshot(board.dir);
    RunResult look =
        board.run({"-cSYSMSG.DAT", "-sSQUISH.CFG", c.undo, "-n"}, "");
    ASSERT_EQ(look.status, 0) << look.errors;
    EXPECT_NE(last_lines(look.output).find("\n    Undo (--undo): " + c.line),
              std::string::npos)
        << look.output;
    std::string would = c.line;
    size_t put = would.find(" put back into ");
    if (put != std::string::npos) {
      would.replace(put, 15, " would be put back into ");
      would.replace(would.find("becomes"), 7, "would become");
      EXPECT_NE(look.output.find("\n" + would + ".\n"), std::string::npos)
          << look.output;
    }
    EXPECT_EQ(snapshot(board.dir), laid_out);
    RunResult r = board.run({"-cSYSMSG.DAT", "-sSQUISH.CFG", c.undo});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(last_lines(r.output).find("\n    Undo (--undo): " + c.line),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(board.file("SYSMSG.DAT") == back);
    for (const auto& [name, bytes] : c.after) {
      EXPECT_EQ(file_exists(board.dir.file(name)) ? board.file(name) : kNone,
                bytes)
          << name;
    }
    bool already = c.list == fresh_now && !c.laid_out.count("SQUISH.BAK") &&
                   !c.laid_out.count("SQUISH.B02");
    EXPECT_EQ(entry_state(board.dir.file("SQUISH.CFG")) == list, already)
        << "a list already as the records say is not touched";
    EXPECT_EQ(r.output.find("\nSquish list SQUISH.CFG: every line already as "
                            "the records say.\n") != std::string::npos,
              already)
        << r.output;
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
      // With no SQUISH.BAK, the list is updated as it is.
      EXPECT_EQ(last_lines(r.output),
                undo_line("SYSMSG.B01") + c.warning +
                    "\n    Undo (--undo): SQUISH.CFG updated from the records "
                    "put back (no SQUISH.BAK to put back)");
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

// With no .BAK (a run killed between renaming it to its number and putting
// the new one in its place used to leave "No backup ... to undo from"), the
// highest number is the newest backup: it is put back and stays as it is,
// and the file as it is becomes the .BAK.  A preview says the same.
TEST(Undo, WithoutABakTheHighestNumberIsPutBack) {
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "preview" : "run");
    Board board;
    std::string dat = board.file("SYSMSG.DAT");
    std::string b01 = dat, b02 = dat;
    b01.replace(2 * 512, 5, "First");
    b02.replace(2 * 512, 6, "Second");
    board.put("SYSMSG.B01", b01);
    board.put("SYSMSG.B02", b02);
    auto before = snapshot(board.dir);
    std::vector<std::string> args = {"-cSYSMSG.DAT", "--undo"};
    if (preview) {
      args.push_back("-n");
    }
    RunResult r = board.run(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors,
              "\nSYSMSG.BAK is missing; SYSMSG.B02, the newest backup, is put "
              "back.\n");
    EXPECT_EQ(last_lines(r.output),
              "\n    Undo (--undo): SYSMSG.B02 put back (it stays SYSMSG.B02; "
              "the file as it is now becomes SYSMSG.BAK)");
    if (preview) {
      EXPECT_NE(r.output.find("\nSYSMSG.B02 would be put back (it stays "
                              "SYSMSG.B02; the file as it is now would become "
                              "SYSMSG.BAK).\n"),
                std::string::npos)
          << r.output;
      EXPECT_EQ(snapshot(board.dir), before);
      continue;
    }
    EXPECT_NE(r.output.find("\nSYSMSG.B02 was put back (it stays SYSMSG.B02; "
                            "the file as it was became SYSMSG.BAK).\n"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(board.file("SYSMSG.DAT") == b02);
    EXPECT_TRUE(board.file("SYSMSG.BAK") == dat);
    EXPECT_TRUE(board.file("SYSMSG.B01") == b01);
    EXPECT_TRUE(board.file("SYSMSG.B02") == b02);
    EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(b02));
    EXPECT_EQ(list_folder(board.dir.path()),
              (std::vector<std::string>{
                  "FIDONET.NA", "SQUISH.CFG", "SYSMSG.B01", "SYSMSG.B02",
                  "SYSMSG.BAK", "SYSMSG.DAT", "SYSMSG.IDX"}));
  }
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
      // --undo=NAME names a backup of the file, in its folder, that is
      // there.
      {"a chosen backup that is not there",
       [](const Board& b) { b.put("SYSMSG.B01", b.file("SYSMSG.BAK")); },
       {"-cSYSMSG.DAT", "--undo=B07"},
       "\nSYSMSG.B07 is not a backup of SYSMSG.DAT.\n",
       true},
      {"a chosen name of another file's backup",
       [](const Board& b) { b.put("OTHER.B01", b.file("SYSMSG.BAK")); },
       {"-cSYSMSG.DAT", "--undo=OTHER.B01"},
       "\nOTHER.B01 is not a backup of SYSMSG.DAT.\n",
       true},
      {"a chosen name that is no backup's",
       {},
       {"-cSYSMSG.DAT", "--undo=FIDONET.NA"},
       "\nFIDONET.NA is not a backup of SYSMSG.DAT.\n",
       true},
      {"a chosen backup in another folder",
       [](const Board& b) {
         make_folder(b.dir.file("OLD"));
         write_file(b.dir.file("OLD/SYSMSG.B01"), b.file("SYSMSG.BAK"));
       },
       {"-cSYSMSG.DAT", "--undo=OLD/SYSMSG.B01"},
       "\nOLD/SYSMSG.B01 is not a backup of SYSMSG.DAT.\n",
       true},
      {"a chosen backup beside another option",
       [](const Board& b) { b.put("SYSMSG.B01", b.file("SYSMSG.BAK")); },
       {"-cSYSMSG.DAT", "--undo=B01", "-rN"},
       "\n--undo=B01 takes only -c, -s, --fidoconfig and -n.\n",
       false},
      {"two backups chosen",
       [](const Board& b) { b.put("SYSMSG.B01", b.file("SYSMSG.BAK")); },
       {"-cSYSMSG.DAT", "--undo=B01", "--undo=SYSMSG.B02"},
       "\nUndo (--undo) is given twice: B01 and SYSMSG.B02.\n",
       false},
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

// --undo=NAME puts back the backup it names (whole or by its extension,
// in either case): the file as it is becomes the newest backup by the
// rotation, the one chosen stays as it is, and the index is that of the
// records put back; naming the newest is a plain undo.  Nothing else is
// left: the name it waits under while its records are put back is free
// again.
TEST(Undo, PutsBackAChosenBackup) {
  struct Case {
    const char* name;
    const char* chosen;
    const char* put_back;  // the file whose bytes the file takes
    std::string line;      // the summary's
    std::string sentence;  // the count's
    bool bak = true;       // a SYSMSG.BAK there, which becomes SYSMSG.B03
  } cases[] = {
      {"by its extension", "--undo=B01", "SYSMSG.B01",
       "\n    Undo (--undo): SYSMSG.B01 put back (SYSMSG.BAK kept as "
       "SYSMSG.B03; the file as it is now becomes SYSMSG.BAK)",
       "SYSMSG.B01 was put back (SYSMSG.BAK kept as SYSMSG.B03; the file "
       "as it was became SYSMSG.BAK).\n"},
      {"whole, in another case", "--undo=sysmsg.b02", "SYSMSG.B02",
       "\n    Undo (--undo): SYSMSG.B02 put back (SYSMSG.BAK kept as "
       "SYSMSG.B03; the file as it is now becomes SYSMSG.BAK)",
       "SYSMSG.B02 was put back (SYSMSG.BAK kept as SYSMSG.B03; the file "
       "as it was became SYSMSG.BAK).\n"},
      {"no .BAK there", "--undo=B01", "SYSMSG.B01",
       "\n    Undo (--undo): SYSMSG.B01 put back (the file as it is now "
       "becomes SYSMSG.BAK)",
       "SYSMSG.B01 was put back (the file as it was became SYSMSG.BAK).\n",
       false},
      {"the newest, by name", "--undo=bak", "SYSMSG.BAK",
       undo_line("SYSMSG.B03"),
       "SYSMSG.BAK was put back (kept as SYSMSG.B03; the file as it was "
       "became SYSMSG.BAK).\n"},
  };
  for (const Case& c : cases) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preview ? ", preview" : ", run"));
      Board board;
      std::string dat = board.file("SYSMSG.DAT");
      std::string b01 = dat, b02 = dat, bak = dat;
      b01[3 * 512] = '1';
      b02[3 * 512] = '2';
      bak[3 * 512] = 'B';
      board.put("SYSMSG.B01", b01);
      board.put("SYSMSG.B02", b02);
      if (c.bak) {
        board.put("SYSMSG.BAK", bak);
      }
      std::string wanted = board.file(c.put_back);
      auto before = snapshot(board.dir);
      std::vector<std::string> args = {"-cSYSMSG.DAT", c.chosen};
      if (preview) {
        args.push_back("-n");
      }
      RunResult r = board.run(args);
      ASSERT_EQ(r.status, 0) << r.errors;
      EXPECT_EQ(r.errors, "");
      if (preview) {
        EXPECT_EQ(snapshot(board.dir), before);
        continue;
      }
      EXPECT_EQ(last_lines(r.output), c.line);
      EXPECT_NE(r.output.find("\n1 of 9 areas changed back.\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("\n" + c.sentence), std::string::npos)
          << r.output;
      EXPECT_TRUE(board.file("SYSMSG.DAT") == wanted) << "the backup put back";
      EXPECT_TRUE(board.file("SYSMSG.BAK") == dat) << "the file as it was";
      EXPECT_EQ(file_exists(board.dir.file("SYSMSG.B03")), c.bak);
      if (c.bak) {
        EXPECT_TRUE(board.file("SYSMSG.B03") == bak) << "the newest, numbered";
      }
      EXPECT_TRUE(board.file("SYSMSG.B01") == b01) << "left as it was";
      EXPECT_TRUE(board.file("SYSMSG.B02") == b02) << "left as it was";
      EXPECT_EQ(board.file("SYSMSG.IDX"), expected_index(wanted));
      EXPECT_FALSE(file_exists(board.dir.file("SYSMSG.B04")));
      EXPECT_FALSE(file_exists(board.dir.file("SYSMSG.B05")));
    }
  }
}

// A killed run's temporary files were removed in silence by the next run,
// which then kept the half-changed file as the newest backup: a run, a
// preview and a listing now name them before the prompt, with the newest
// backup and the files' times, and only a run told yes removes them.
TEST(Undo, AKilledRunIsNamedByTheNext) {
  const int64_t kLeft = 1830485520;    // 2028-01-04 04:12 UTC
  const int64_t kBackup = 1830485460;  // a minute before
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* keys;
    std::vector<std::pair<std::string, std::string>> put;  // name, bytes
    std::vector<std::string> left;  // the killed run's, as named
    const char* newest;             // "" for none
    bool removed;                   // the leftovers are gone after the run
  } cases[] = {
      {"a run, the index's file, the newest backup",
       {"-cSYSMSG.DAT", "-rN"},
       "y",
       {{"SYSMSG.BAK", "old"}},
       {"SYSMSG.IDX.korvane-7KaSfe"},
       "SYSMSG.BAK",
       true},
      // A run without -b removed the backup's leftover without naming it.
      {"a run without -b, the backup's file too, which it removes",
       {"-cSYSMSG.DAT", "-rN"},
       "y",
       {{"SYSMSG.BAK", "old"}},
       {"SYSMSG.IDX.korvane-7KaSfe", "SYSMSG.BAK.korvane-zuASr3"},
       "SYSMSG.BAK",
       true},
      {"a preview without -b, the backup's file",
       {"-cSYSMSG.DAT", "-rN", "-n"},
       "",
       {{"SYSMSG.BAK", "old"}},
       {"SYSMSG.BAK.korvane-zuASr3"},
       "SYSMSG.BAK",
       false},
      {"a run answered no",
       {"-cSYSMSG.DAT", "-rN"},
       "n",
       {{"SYSMSG.BAK", "old"}},
       {"SYSMSG.IDX.korvane-7KaSfe"},
       "SYSMSG.BAK",
       false},
      {"a preview, the list's and the backup's files",
       {"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b", "-n"},
       "",
       {{"SYSMSG.BAK", "old"}},
       {"SQUISH.CFG.korvane-Ab12Cd", "SYSMSG.BAK.korvane-zuASr3"},
       "SYSMSG.BAK",
       false},
      {"a listing, only a numbered backup",
       {"-cSYSMSG.DAT", "-l"},
       "",
       {{"SYSMSG.B01", "older"}, {"SYSMSG.B02", "old"}},
       {"SYSMSG.IDX.korvane-7KaSfe"},
       "SYSMSG.B02",
       false},
      {"an undo, no backup of the list",
       {"-cSYSMSG.DAT", "--undo", "-sSQUISH.CFG"},
       "y",
       {{"SYSMSG.BAK", ""}},
       {"SQUISH.CFG.korvane-Ab12Cd"},
       "SYSMSG.BAK",
       true},
      {"a run, no backup",
       {"-cSYSMSG.DAT", "-rN"},
       "y",
       {},
       {"SYSMSG.IDX.korvane-7KaSfe"},
       "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    std::string dat = board.file("SYSMSG.DAT");
    for (const auto& [name, bytes] : c.put) {
      // An empty one: the file as it is, for an undo.
      board.put(name, bytes.empty() ? dat : bytes);
      set_modified_seconds(board.dir.file(name), kBackup);
    }
    for (const std::string& name : c.left) {
      board.put(name, "left by a kill");
      set_modified_seconds(board.dir.file(name), kLeft);
    }
    std::string told =
        "\nAn earlier run on SYSMSG.DAT did not finish: it left ";
    for (size_t k = 0; k < c.left.size(); ++k) {
      told += (k ? ", " : "") + c.left[k] + " (" + local_minute(kLeft) + ")";
    }
    told += "; its changes may be partly made.";
    if (*c.newest) {
      told += std::string(" The newest backup is ") + c.newest + " (" +
              local_minute(kBackup) + ").";
    }
    told += "\n";
    RunResult r = board.run(c.args, c.keys);
    EXPECT_EQ(r.status, *c.keys == 'y' || *c.keys == 0 ? 0 : 1) << r.errors;
    EXPECT_EQ(r.errors.substr(0, told.size()), told);
    for (const std::string& name : c.left) {
      EXPECT_EQ(file_exists(board.dir.file(name)), !c.removed) << name;
    }
  }
}

}  // namespace
