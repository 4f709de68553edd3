// --fidoconfig in whole runs: a new file and an update, the refusals before
// the prompt with every file as it was, the preview, -b and --undo, and a
// file another program changes while the run goes on.
#include <gtest/gtest.h>

#include "fault_env.h"
#include "platform/console.h"
#include "run.h"
#include "test_util.h"

namespace {

// A board of three areas: one on drive D:, one without a drive, one left
// out of the lists.
std::string board_bytes(const char* lora_path = "D:\\MSG\\LORA") {
  RecordFields lora;
  lora.tag = "LORA";
  lora.base_path = lora_path;
  lora.area_attributes = 0x41;  // echomail, Squish
  lora.area_number = 1;
  lora.description = "The LORA echo";
  lora.max_age = 14;
  lora.max_messages = 200;
  RecordFields local;
  local.tag = "SYSOP";
  local.base_path = "MSG\\SYSOP\\";
  local.area_number = 2;
  local.description = "Sysop";
  RecordFields gone;
  gone.tag = "GONE";
  gone.base_path = "D:\\MSG\\GONE";
  gone.area_attributes = 0x01;
  gone.area_number = 3;
  gone.extra_attributes = 0x02;  // left out of the lists
  return records_bytes(
      {make_record(lora), make_record(local), make_record(gone)});
}

struct Ran {
  int status = 0;
  std::string out;
  std::string err;
};

Ran run(const TempDir& dir, std::vector<std::string> words, FaultEnv& env,
        const char* keys = "y") {
  std::vector<std::string> args = {"korvane", "-c" + dir.file("SYSMSG.DAT")};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<const char*> argv;
  for (const std::string& a : args) {
    argv.push_back(a.c_str());
  }
  ScriptedKeys scripted(keys);
  CapturedOutput out;
  CapturedErrors err;
  Ran r;
  r.status = run_korvane(int(argv.size()), argv.data(), env);
  r.out = out.text();
  r.err = err.text();
  return r;
}

// A folder as the file names it: with '/' between its names, on Windows
// too.
std::string slashed(std::string folder) {
  for (char& c : folder) {
    c = c == '\\' ? '/' : c;
  }
  return folder;
}

// The lines a new file gets for the board, on drive D: mapped to `d`.
std::string new_file(const TempDir& dir, const std::string& d) {
  return "EchoArea LORA " + slashed(d) +
         "/MSG/LORA -b Squish -p 14 -$m 200 -d \"The LORA echo\"\nLocalArea "
         "SYSOP " +
         slashed(dir.path()) + "/MSG/SYSOP/ -b Msg -p 0 -$m 0 -d \"Sysop\"\n";
}

// The file was made from the records as they were before the run, so a
// run that set a description or a maximum wrote the old values.
TEST(FidoconfigRun, ItsLinesHoldWhatTheRunSetInTheRecords) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), board_bytes());
  std::string d = dir.file("d");
  FaultEnv env;
  Ran r = run(dir,
              {"--fidoconfig=" + dir.file("AREAS.FC"), "--drive", "D=" + d,
               "-x300", "-e9", "-aSYSOP", "-uThe sysop's own", "-f"},
              env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("AREAS.FC")),
            "EchoArea LORA " + slashed(d) +
                "/MSG/LORA -b Squish -p 14 -$m 200 -d \"The LORA echo\"\n"
                "LocalArea SYSOP " +
                slashed(dir.path()) +
                "/MSG/SYSOP/ -b Msg -p 9 -$m 300 -d \"The sysop's own\"\n")
      << r.out;
}

// A preview of a run that sets a field the lines hold said that every
// line would already be as the records say: its lists were made from the
// records before the rules.
TEST(FidoconfigRun, APreviewTellsTheLinesTheRunWouldChange) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), board_bytes());
  std::string d = dir.file("d");
  FaultEnv env;
  std::vector<std::string> list = {"--fidoconfig=" + dir.file("AREAS.FC"),
                                   "--drive", "D=" + d};
  ASSERT_EQ(run(dir, list, env).status, 0);
  std::string before = read_file(dir.file("AREAS.FC"));
  std::vector<std::string> preview = list;
  preview.insert(preview.end(), {"-x300", "-n"});
  Ran r = run(dir, preview, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("AREAS.FC: 1 line would be updated in place, 1 "
                       "already as the records say."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_file(dir.file("AREAS.FC")), before);
}

TEST(FidoconfigRun, ANewFileAndAnUpdate) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), board_bytes());
  std::string d = dir.file("d");
  FaultEnv env;
  Ran first = run(
      dir, {"--fidoconfig=" + dir.file("AREAS.FC"), "--drive", "D=" + d}, env);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find(
                "\nFidoconfig (--fidoconfig): " + dir.file("AREAS.FC") + "\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("Fidoconfig " + dir.file("AREAS.FC") +
                           " holds 1 EchoArea, 0 NetmailArea and 1 LocalArea "
                           "lines."),
            std::string::npos)
      << first.out;
  EXPECT_EQ(read_file(dir.file("AREAS.FC")), new_file(dir, d));

  // An operator's links stay; the area left out is commented out.
  write_file(dir.file("AREAS.FC"),
             "EchoArea LORA /old -b Msg 2:5020/1 -d \"old\"\r\n"
             "EchoArea GONE /gone -b Msg\r\n");
  Ran second = run(
      dir, {"--fidoconfig", dir.file("AREAS.FC"), "--drive", "d:=" + d}, env);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(read_file(dir.file("AREAS.FC")),
            "EchoArea LORA " + slashed(d) +
                "/MSG/LORA -b Squish 2:5020/1 -d \"The LORA echo\" -p 14 -$m "
                "200\r\n# EchoArea GONE /gone -b Msg\r\nLocalArea SYSOP " +
                slashed(dir.path()) +
                "/MSG/SYSOP/ -b Msg -p 0 -$m 0 -d \"Sysop\"\r\n");
  EXPECT_NE(second.err.find(" line 2: EchoArea GONE is commented out: area "
                            "GONE is left out of the area lists.\n"),
            std::string::npos)
      << second.err;
}

// The run asks the disk: the names of a path in their case there, a base
// whose files a DOS program made in upper case, an included file's areas.
TEST(FidoconfigRun, TheDiskIsAskedForCaseAndIncludes) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), board_bytes());
  std::string d = dir.file("d");
  make_folder(d);
  make_folder(d + "/msg");
  write_file(d + "/msg/LORA.SQD", "");
  write_file(d + "/msg/LORA.SQI", "");
  write_file(dir.file("inc.fc"), "LocalArea sysop /elsewhere/sysop/ -b Msg\n");
  write_file(dir.file("AREAS.FC"), "include inc.fc\n");
  FaultEnv env;
  Ran r =
      run(dir, {"--fidoconfig=" + dir.file("AREAS.FC"), "--drive=D=" + d}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("AREAS.FC")),
            "include inc.fc\nEchoArea LORA " + slashed(d) +
                "/msg/LORA -b Squish -p 14 -$m 200 -d \"The LORA echo\"\n")
      << "the folder's case on disk, the base's name as its files have it, "
         "SYSOP found in the included file";
  // Where the system finds names in any case (Windows), so do the tossers.
  bool named = r.err.find(": area LORA's message base " + slashed(d) +
                          "/msg/LORA has its files in another case (LORA.S") !=
               std::string::npos;
  EXPECT_EQ(named, !KORVANE_TEST_WINDOWS) << r.err;
  EXPECT_NE(r.err.find(": area SYSOP is in the included file inc.fc (line "
                       "1), which is left as it is; it is not added.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(dir.file("inc.fc")),
            "LocalArea sysop /elsewhere/sysop/ -b Msg\n");
}

// `text` with each '@' as the board's folder and a slash.
std::string in_folder(const TempDir& dir, const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '@' ? dir.path() + "/" : std::string(1, c);
  }
  return out;
}

TEST(FidoconfigRun, RefusedBeforeThePromptWithEveryFileAsItWas) {
  struct Case {
    const char* name;
    const char* old;  // AREAS.FC, or none
    std::vector<std::string> words;
    const char* lora_path;
    std::string message;  // '@' for the board's folder
  };
  const std::string kUnmapped =
      "\nArea LORA's path D:\\MSG\\LORA is on drive D:, which no --drive maps "
      "to a folder.\n";
  const Case cases[] = {
      {"a drive no --drive maps",
       nullptr,
       {"--fidoconfig=@AREAS.FC"},
       "D:\\MSG\\LORA",
       kUnmapped},
      {"another drive mapped",
       nullptr,
       {"--fidoconfig=@AREAS.FC", "--drive=E=/srv/e"},
       "D:\\MSG\\LORA",
       kUnmapped},
      {"a Squish list as the file",
       "EchoArea LORA MSG\\LORA -$\r\n",
       {"--fidoconfig=@AREAS.FC", "--drive=D=/srv/d"},
       "D:\\MSG\\LORA",
       "\n@AREAS.FC holds a line of a Squish area list (line 1), which the "
       "husky tossers refuse; --fidoconfig takes only a fidoconfig file.\n"},
      {"a digit as the comment character",
       "CommentChar 7\n",
       {"--fidoconfig=@AREAS.FC", "--drive=D=/srv/d"},
       "D:\\MSG\\LORA",
       "\n@AREAS.FC line 1: this CommentChar would turn what --fidoconfig "
       "writes into comments (a line's first letter, a number such as -p 7); "
       "--fidoconfig takes any comment character but a digit, E, N and L.\n"},
      {"--drive without --fidoconfig",
       nullptr,
       {"--drive=D=/srv/d", "-s@SQUISH.CFG"},
       "D:\\MSG\\LORA",
       "\nDrive (--drive) maps the board's drives for the paths of a "
       "fidoconfig file, and needs --fidoconfig.\n"},
      {"a relative folder",
       nullptr,
       {"--fidoconfig=@AREAS.FC", "--drive=D=srv/d"},
       "D:\\MSG\\LORA",
       "\nDrive (--drive) D: must be mapped to an absolute folder, not "
       "srv/d.\n"},
      {"one drive, two folders",
       nullptr,
       {"--fidoconfig=@AREAS.FC", "--drive=D=/srv/d", "--drive", "d:=/srv/e"},
       "D:\\MSG\\LORA",
       "\nDrive (--drive) D: is given twice: /srv/d and /srv/e.\n"},
      {"the file given twice",
       nullptr,
       {"--fidoconfig=@AREAS.FC", "--fidoconfig", "@OTHER.FC"},
       "MSG\\LORA",
       "\nFidoconfig file (--fidoconfig) is given twice: @AREAS.FC and "
       "@OTHER.FC.\n"},
      {"a bare --fidoconfig",
       nullptr,
       {"--fidoconfig"},
       "MSG\\LORA",
       "\nFidoconfig file (--fidoconfig) needs a file name.\n"},
      {"the Squish list's file",
       nullptr,
       {"--fidoconfig=@AREAS.FC", "-s@AREAS.FC"},
       "MSG\\LORA",
       "\n@AREAS.FC (-s) and @AREAS.FC (--fidoconfig) are the same file.\n"},
      {"the configuration file",
       nullptr,
       {"--fidoconfig=@SYSMSG.DAT"},
       "MSG\\LORA",
       "\n@SYSMSG.DAT (-c) and @SYSMSG.DAT (--fidoconfig) are the same "
       "file.\n"},
      {"with -l",
       nullptr,
       {"--fidoconfig=@AREAS.FC", "-l"},
       "MSG\\LORA",
       "\nThe listing (-l) changes nothing and cannot be given "
       "--fidoconfig.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("SYSMSG.DAT"), board_bytes(c.lora_path));
    if (c.old != nullptr) {
      write_file(dir.file("AREAS.FC"), c.old);
    }
    auto before = snapshot(dir);
    for (bool preview : {false, true}) {
      std::vector<std::string> words;
      for (const std::string& w : c.words) {
        words.push_back(in_folder(dir, w));
      }
      if (preview) {
        words.push_back("-n");
      }
      FaultEnv env;
      Ran r = run(dir, words, env);
      EXPECT_EQ(r.status, 1) << c.name << (preview ? " (preview)" : "");
      EXPECT_NE(r.err.find(in_folder(dir, c.message)), std::string::npos)
          << c.name << (preview ? " (preview)" : "") << ": " << r.err;
      EXPECT_EQ(snapshot(dir), before) << c.name;
    }
  }
}

TEST(FidoconfigRun, APreviewWritesNothing) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), board_bytes("MSG\\LORA"));
  write_file(dir.file("AREAS.FC"), "EchoArea LORA /old -b Msg\n");
  auto before = snapshot(dir);
  FaultEnv env;
  Ran r = run(dir, {"--fidoconfig=" + dir.file("AREAS.FC"), "-n"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(snapshot(dir), before);
  EXPECT_NE(r.out.find("Fidoconfig " + dir.file("AREAS.FC") +
                       ": 1 line would be updated in place, 1 added."),
            std::string::npos)
      << r.out;
}

TEST(FidoconfigRun, BackedUpAndPutBackWithTheBoard) {
  TempDir dir;
  std::string old_board = board_bytes("MSG\\LORA");
  write_file(dir.file("SYSMSG.DAT"), old_board);
  const std::string old_file = "# mine\nEchoArea LORA /old -b Msg 2:5020/1\n";
  write_file(dir.file("AREAS.FC"), old_file);
  std::string fc = "--fidoconfig=" + dir.file("AREAS.FC");
  FaultEnv env;
  Ran r = run(dir, {fc, "-b", "-rN"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("AREAS.BAK")), old_file);
  std::string after_run = read_file(dir.file("AREAS.FC"));
  EXPECT_NE(after_run, old_file);
  // The board is moved on, then put back: the file's backup of the same
  // run is put back and follows the records put back, and the file as it
  // was becomes its newest backup, the old one numbered.
  write_file(dir.file("SYSMSG.DAT"), board_bytes("MSG\\MOVED"));
  Ran undo = run(dir, {"--undo", fc}, env);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(read_file(dir.file("AREAS.BAK")), after_run);
  EXPECT_EQ(read_file(dir.file("AREAS.B01")), old_file);
  std::string put_back = read_file(dir.file("AREAS.FC"));
  EXPECT_NE(put_back.find("/MSG/LORA -b Squish 2:5020/1"), std::string::npos)
      << put_back;
  EXPECT_EQ(put_back.find("MOVED"), std::string::npos) << put_back;
}

// A tosser's area-fix may write the file while the run waits at its prompt
// or passes over the records: the file it wrote must not be lost.
TEST(FidoconfigRun, AFileChangedDuringTheRunIsLeftAsItWas) {
  if (KORVANE_TEST_WINDOWS) {
    GTEST_SKIP() << "on Windows the run holds the file, sharing nothing, "
                    "from its checks to its rename: no other program can "
                    "write it meanwhile";
  }
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), board_bytes("MSG\\LORA"));
  write_file(dir.file("AREAS.FC"), "EchoArea LORA /old -b Msg\n");
  const std::string changed = "EchoArea LORA /old -b Msg 2:5020/7\n";
  FaultEnv env;
  bool done = false;
  env.before = [&](FileOp op, int, const char* path) {
    // As the index is put in place, before the file's turn.
    if (op == FileOp::kRename && !done && path != nullptr &&
        std::string(path).find("SYSMSG.IDX") != std::string::npos) {
      done = true;
      write_file(dir.file("AREAS.FC"), changed);
    }
  };
  Ran r = run(dir, {"--fidoconfig=" + dir.file("AREAS.FC"), "-rN"}, env);
  EXPECT_TRUE(done);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("\n" + dir.file("AREAS.FC") +
                       " changed during the run; it was left as it was: run "
                       "Korvane again.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(dir.file("AREAS.FC")), changed);
}

}  // namespace

// Each area's path listed its folders again: a board of many areas in one
// folder listed that folder, and every folder above it, once for every
// area.
TEST(FidoconfigRun, AFolderIsListedOnceHoweverManyAreasAreInIt) {
  struct Case {
    const char* name;
    int areas;
  } kCases[] = {{"two areas", 2}, {"forty areas", 40}};
  int listings[2] = {0, 0};
  for (size_t c = 0; c < std::size(kCases); ++c) {
    TempDir dir;
    make_folder(dir.file("MSG"));
    make_folder(dir.file("MSG") + "/ECHO");
    std::vector<AreaRecord> records;
    for (int i = 0; i < kCases[c].areas; ++i) {
      RecordFields area;
      area.tag = std::string("A") + std::to_string(i);
      area.base_path = "MSG\\ECHO\\";
      area.area_number = uint16_t(i + 1);
      records.push_back(make_record(area));
    }
    write_file(dir.file("SYSMSG.DAT"), records_bytes(records));
    FaultEnv env;
    Ran r = run(dir, {"--fidoconfig=" + dir.file("AREAS.FC"), "-n"}, env);
    EXPECT_EQ(r.status, 0) << kCases[c].name << ": " << r.err;
    listings[c] = env.calls(FileOp::kFolder);
  }
  EXPECT_EQ(listings[1], listings[0])
      << kCases[0].name << ": " << listings[0] << " listings, "
      << kCases[1].name << ": " << listings[1];
}
