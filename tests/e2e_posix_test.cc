// End-to-end runs of the built binary that need what POSIX alone has: a
// FIFO, permission bits and owners, and the locale of the run; and a run
// whose writes are told by the files their descriptors hold (/proc).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "board_bytes.h"
#include "e2e_board.h"
#include "fault_env.h"
#include "run.h"
#include "test_util.h"

namespace {

// A list that is a FIFO stops the run before the prompt, as the other
// early stops do (e2e_test.cc): status 1, and nothing touched.
TEST(Binary, AListThatIsAFifoStopsEarly) {
  const EarlyStop cases[] = {
      {"a list that is a FIFO",
       {"-cSYSMSG.DAT", "-dFIFO.NA"},
       "y",
       shown_summary({.config = "SYSMSG.DAT", .list = "FIFO.NA"}),
       "\nUnable to open FIFO.NA descriptions file (not a regular file).\n",
       [](const TempDir& dir) {
         ASSERT_EQ(mkfifo(dir.file("FIFO.NA").c_str(), 0644), 0);
       }},
  };
  expect_early_stops(cases);
}

// A board without an index gets one from its first run, as the board's own
// setup program would make it: named after the configuration file as found
// on disk, in its folder, with its mode, and written whole, as a replaced
// one is.  A preview says it would be made, and a listing that a run makes
// it.
TEST(Binary, TheFirstRunCreatesTheIndex) {
  struct Case {
    const char* name;
    const char* folder;  // the board's, in the scratch folder; "" for itself
    const char* dat;     // the configuration file's name on disk
    std::string typed;   // as given to -c
    const char* made;    // the index made, in the board's folder
    std::string shown;   // as the run names it
  } cases[] = {
      {"named as typed", "", "SYSMSG.DAT", "SYSMSG.DAT", "SYSMSG.IDX",
       "SYSMSG.IDX"},
      {"found in lower case", "", "sysmsg.dat", "SYSMSG.DAT", "sysmsg.idx",
       "sysmsg.idx"},
      {"in a folder found in another case", "board", "SysMsg.Dat",
       "BOARD/SYSMSG.DAT", "SysMsg.IDX", "BOARD/SysMsg.IDX"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string folder = dir.path();
    if (*c.folder) {
      folder += "/" + std::string(c.folder);
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << c.name;
    }
    std::string dat = read_file(kDemo + "/SYSMSG.DAT");
    std::string config = folder + "/" + c.dat;
    write_file(config, dat);
    ASSERT_EQ(chmod(config.c_str(), 0640), 0) << c.name;
    // Its owner and group too, where the run may give a file away.
    bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(config.c_str(), 1234, 1235), 0) << c.name;
    }
    std::vector<std::string> args = {"-c" + c.typed, "-q"};

    RunResult r = run_binary(dir.path(), {"-c" + c.typed, "-l"}, "");
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.errors, "\n" + c.shown + " does not exist; a run creates it.\n")
        << c.name;

    args.push_back("-n");
    r = run_binary(dir.path(), args, "");
    EXPECT_EQ(r.status, 0) << c.name << r.errors;
    EXPECT_NE(r.output.find("\nIndex " + c.shown +
                            " would be created with 9 entries (198 bytes).\n"),
              std::string::npos)
        << c.name << ": " << r.output;
    EXPECT_EQ(list_folder(folder), std::vector<std::string>{c.dat}) << c.name;

    args.pop_back();
    r = run_binary(dir.path(), args, "y");
    EXPECT_EQ(r.status, 0) << c.name << r.errors;
    EXPECT_EQ(r.errors, "") << c.name;
    EXPECT_NE(
        r.output.find(" Done.\n\n7 of 9 areas changed.\nIndex " + c.shown +
                      " was created with 9 entries (198 bytes).\n"),
        std::string::npos)
        << c.name << ": " << r.output;
    std::string after = read_file(config);
    EXPECT_NE(after, dat) << c.name;
    EXPECT_EQ(read_file(folder + "/" + c.made), expected_index(after))
        << c.name;
    struct stat st;
    ASSERT_EQ(stat((folder + "/" + c.made).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.name;
    if (root) {
      EXPECT_EQ(st.st_uid, 1234u) << c.name;
      EXPECT_EQ(st.st_gid, 1235u) << c.name;
    }
    EXPECT_EQ(list_folder(folder), (std::vector<std::string>{c.dat, c.made}))
        << c.name << ": no temporary file left";

    // The next run finds it, and says nothing of it.
    r = run_binary(dir.path(), {"-c" + c.typed, "-l"}, "");
    EXPECT_EQ(r.errors, "") << c.name;
    r = run_binary(dir.path(), args, "y");
    EXPECT_NE(r.output.find(" Done.\n\n0 of 9 areas changed.\nIndex "),
              std::string::npos)
        << c.name << ": " << r.output;
    EXPECT_EQ(list_folder(folder), (std::vector<std::string>{c.dat, c.made}))
        << c.name;
  }
}

// With a UTF-8 locale the texts typed are taken into the board's code page,
// and the file's texts are shown in UTF-8; with LC_ALL=C the bytes pass as
// they are, but 0x80 to 0x9F from the files are shown as "?".
TEST(Binary, TextsBetweenTheTerminalAndTheCodePage) {
  struct Case {
    const char* name;
    const char* locale;
    std::string typed;      // the -u value
    std::string summary;    // as the summary shows it
    std::string written;    // what the record gets
    std::string shown_tag;  // the tag of record 3 in the listing
  } cases[] = {
      {"UTF-8", "C.UTF-8", "Caf\xc3\xa9 \xe2\x95\x90",
       "Caf\xc3\xa9 \xe2\x95\x90", "Caf\x82 \xcd", "HOLY\xc3\x89SMOKE"},
      // An 8-bit terminal takes 0x80 to 0x9F for controls.
      {"C", "C", "Caf\x82 \xcd", "Caf? \xcd", "Caf\x82 \xcd", "HOLY?SMOKE"},
  };
  for (const Case& c : cases) {
    DemoBoard board;
    std::string dat = board.dat;                  // HOLYSMOKE is record 3
    set_text(&dat, 3, 171, 35, "HOLY\x90SMOKE");  // 0x90 is "É"
    write_file(board.dir.file("SYSMSG.DAT"), dat);
    std::string u = "-u" + c.typed;
    std::string a =
        "-aholy" + std::string(c.locale[1] ? "\xc3\x89" : "\x90") + "smoke";
    RunResult r = run_binary_in_locale(
        board.dir.path(), {"-cSYSMSG.DAT", u, a, "-f"}, "y", c.locale);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.errors;
    EXPECT_NE(r.output.find("\nForced Desc. (-u): " + c.summary + "\n"),
              std::string::npos)
        << c.name << ": " << r.output;
    set_text(&dat, 3, 0, 70, c.written);
    EXPECT_TRUE(board.file("SYSMSG.DAT") == dat) << c.name;

    r = run_binary_in_locale(board.dir.path(), {"-cSYSMSG.DAT", "-l", a}, "",
                             c.locale);
    EXPECT_NE(r.output.find(" " + c.shown_tag + " "), std::string::npos)
        << c.name << ": " << r.output << r.errors;
  }
}

// A record the run does not change is not written back: the single-area
// pass used to write its record even as it was, and every run counted
// areas by their fields rather than by the records written.  Here no
// record changes, and no write reaches the configuration file.
TEST(Run, ARecordItDoesNotChangeIsNotWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string count;  // the run's first sentence after " Done."
  } cases[] = {
      {"one area, its description kept",
       {"-dFIDONET.NA", "-aansi_art"},
       "ANSI_ART (area 6) was left as it was: its description is filled "
       "(-f replaces it).\n"},
      {"every area, no field set", {}, "0 of 9 areas changed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    copy_demo_board(dir);
    std::string before = read_file(dir.file("SYSMSG.DAT"));
    FaultEnv env;
    // The file each write goes to, by what its descriptor holds.
    std::vector<std::string> written;
    env.before = [&](FileOp op, int fd, const char*) {
      if (op != FileOp::kWrite) {
        return;
      }
      char target[4096];
      std::string link = "/proc/self/fd/" + std::to_string(fd);
      ssize_t n = readlink(link.c_str(), target, sizeof target);
      written.push_back(n > 0 ? std::string(target, size_t(n)) : link);
    };
    std::vector<std::string> args = {"korvane", "-c" + dir.file("SYSMSG.DAT")};
    for (const std::string& a : c.args) {
      args.push_back(a[1] == 'd' ? "-d" + dir.file(a.substr(2)) : a);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) {
      argv.push_back(a.c_str());
    }
    ScriptedKeys keys("y");
    CapturedOutput out;
    int status = run_korvane(int(argv.size()), argv.data(), env);
    EXPECT_EQ(status, 0) << out.errors();
    EXPECT_NE(out.text().find(" Done.\n\n" + c.count), std::string::npos)
        << out.text();
    EXPECT_FALSE(written.empty()) << "the index is written all the same";
    for (const std::string& path : written) {
      EXPECT_EQ(path.find("/SYSMSG.DAT"), std::string::npos) << path;
    }
    EXPECT_EQ(read_file(dir.file("SYSMSG.DAT")), before);
  }
}

// A second name of another file, put in place of the board's file between
// the walk that found it and its opening, was read and written through:
// the walk refuses a file of two names in a folder others can write, and
// the file opened was not told from the one it found.  Here another user of
// the folder would have given the name to a private file's second name.
TEST(Run, AFileSwappedInAfterTheWalkIsNotOpened) {
  struct Case {
    const char* name;
    const char* file;  // the name given another file
    std::string arg;   // beside -c
    std::string errors;
  } cases[] = {
      {"the configuration file", "SYSMSG.DAT", "-q",
       "\nUnable to open %s LORA message areas configuration file (another "
       "file took its name since it was found).\n"},
      {"a descriptions list", "FIDONET.NA", "-dFIDONET.NA",
       "\nUnable to open %s descriptions file (another file took its name "
       "since it was found).\n"},
      {"the backup an undo puts back", "SYSMSG.BAK", "--undo",
       "\nError reading %s: another file took its name since it was found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    copy_demo_board(dir);
    write_file(dir.file("SYSMSG.BAK"), read_file(dir.file("SYSMSG.DAT")));
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    // The private file, with its second name in the shared folder.
    ASSERT_EQ(mkdir(dir.file("home").c_str(), 0700), 0);
    std::string private_bytes = read_file(dir.file(c.file));
    private_bytes[0] = 'Z';
    write_file(dir.file("home/PRIVATE"), private_bytes);
    ASSERT_EQ(
        link(dir.file("home/PRIVATE").c_str(), dir.file("SECOND").c_str()), 0);
    std::string dat = read_file(dir.file("SYSMSG.DAT"));
    FaultEnv env;
    env.pretend_user = true;
    env.user.uid = geteuid();
    env.user.gid = getegid();
    // At the file's opening, after the walk, the second name takes its
    // name.
    bool swapped = false;
    env.before = [&](FileOp op, int, const char* path) {
      if (op == FileOp::kOpen && !swapped && path &&
          path == std::string(c.file) && !env.opens.empty() &&
          env.opens.back().first == c.file) {
        swapped = std::rename(dir.file("SECOND").c_str(),
                              dir.file(c.file).c_str()) == 0;
      }
    };
    std::string config = "-c" + dir.file("SYSMSG.DAT");
    std::string arg =
        c.arg[1] == 'd' ? "-d" + dir.file(c.arg.substr(2)) : c.arg;
    std::vector<const char*> argv = {"korvane", config.c_str(), arg.c_str()};
    ScriptedKeys keys("y");
    CapturedOutput out;
    int status = run_korvane(int(argv.size()), argv.data(), env);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(status, 1) << out.errors();
    std::string errors = c.errors;
    errors.replace(errors.find("%s"), 2, dir.file(c.file));
    EXPECT_EQ(out.errors(), errors);
    EXPECT_TRUE(read_file(dir.file("home/PRIVATE")) == private_bytes)
        << "the private file changed";
    if (c.file != std::string("SYSMSG.DAT")) {
      EXPECT_TRUE(read_file(dir.file("SYSMSG.DAT")) == dat)
          << "the board changed";
    }
  }
}

}  // namespace

// Through a link, the files derived from the configuration file went
// beside the link (the index the board reads stayed stale): each goes
// beside the file the link leads to, the summary and the count say where,
// from the working folder, and a file an earlier run left beside the link
// is named and left alone.  A Squish list or a backup that is a link of
// one's own is replaced at its target.
TEST(Links, TheDerivedFilesGoWhereTheBoardReadsThem) {
  TempDir demo;
  copy_demo_board(demo);
  const std::string dat = read_file(demo.file("SYSMSG.DAT"));
  const std::string list = "EchoArea OLD MSG\\OLD \r\n";
  struct Case {
    const char* name;
    const char* cwd;  // the folder the run is in, below the scratch folder
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::vector<std::pair<std::string, std::string>> put;    // name, bytes
    std::vector<std::string> args;
    std::string config_line;        // the summary's
    std::vector<std::string> told;  // lines of the count
    std::string errors;
    // Files of the scratch folder as the run leaves them (bytes), and the
    // names that must not be there.
    std::vector<std::pair<std::string, std::string>> after;
    std::vector<std::string> absent;
  } cases[] = {
      {"the configuration file through a link",
       "work",
       {{"work/SYSMSG.DAT", "../dosc/LORA/SYSMSG.DAT"}},
       {},
       {"-cSYSMSG.DAT", "-rN", "-b"},
       "Config. File (-c): SYSMSG.DAT (../dosc/LORA/SYSMSG.DAT)",
       {"Index ../dosc/LORA/SYSMSG.IDX was created with 9 entries (198 "
        "bytes).",
        "Backup ../dosc/LORA/SYSMSG.BAK was written."},
       "",
       {{"dosc/LORA/SYSMSG.BAK", dat}},
       {"work/SYSMSG.IDX", "work/SYSMSG.BAK"}},
      {"the link named from above its folder",
       "",
       {{"work/SYSMSG.DAT", "../dosc/LORA/SYSMSG.DAT"}},
       {},
       {"-cwork/SYSMSG.DAT", "-rN"},
       "Config. File (-c): work/SYSMSG.DAT (dosc/LORA/SYSMSG.DAT)",
       {"Index dosc/LORA/SYSMSG.IDX was created with 9 entries (198 bytes)."},
       "",
       {},
       {"work/SYSMSG.IDX"}},
      {"a link to another name in the folder",
       "work",
       {{"work/BOARD.DAT", "../dosc/LORA/SYSMSG.DAT"}},
       {},
       {"-cBOARD.DAT", "-rN", "-b"},
       "Config. File (-c): BOARD.DAT (../dosc/LORA/SYSMSG.DAT)",
       {"Index ../dosc/LORA/SYSMSG.IDX was created with 9 entries (198 "
        "bytes).",
        "Backup ../dosc/LORA/SYSMSG.BAK was written."},
       "",
       {{"dosc/LORA/SYSMSG.BAK", dat}},
       {"work/BOARD.IDX", "work/BOARD.BAK"}},
      {"an old index and backup beside the link",
       "work",
       {{"work/SYSMSG.DAT", "../dosc/LORA/SYSMSG.DAT"}},
       {{"work/SYSMSG.IDX", "stale"},
        {"work/SYSMSG.BAK", "old backup"},
        {"work/SYSMSG.B01", "older backup"}},
       {"-cSYSMSG.DAT", "-rN", "-b"},
       "Config. File (-c): SYSMSG.DAT (../dosc/LORA/SYSMSG.DAT)",
       {"Index ../dosc/LORA/SYSMSG.IDX was created with 9 entries (198 "
        "bytes).",
        "Backup ../dosc/LORA/SYSMSG.BAK was written."},
       "\nSYSMSG.IDX is beside the link, not the board's file; Korvane uses "
       "../dosc/LORA/\n"
       "\nSYSMSG.BAK is beside the link, not the board's file; Korvane uses "
       "../dosc/LORA/\n"
       "\nSYSMSG.B01 is beside the link, not the board's file; Korvane uses "
       "../dosc/LORA/\n",
       {{"work/SYSMSG.IDX", "stale"},
        {"work/SYSMSG.BAK", "old backup"},
        {"work/SYSMSG.B01", "older backup"},
        {"dosc/LORA/SYSMSG.BAK", dat}},
       {"work/SYSMSG.B02", "dosc/LORA/SYSMSG.B01", "dosc/LORA/SYSMSG.B02"}},
      {"the Squish list through a link of one's own",
       "work",
       {{"work/SQUISH.CFG", "../tosser/SQUISH.CFG"}},
       {{"work/SYSMSG.DAT", dat},
        {"work/SYSMSG.IDX", ""},
        {"tosser/SQUISH.CFG", list}},
       {"-cSYSMSG.DAT", "-sSQUISH.CFG", "-b"},
       "Config. File (-c): SYSMSG.DAT",
       {"Backups were written: SYSMSG.BAK, ../tosser/SQUISH.BAK."},
       "",
       {{"tosser/SQUISH.BAK", list}},
       {"work/SQUISH.BAK"}},
      {"the backup through a link of one's own",
       "work",
       {{"work/SYSMSG.BAK", "../old/SYSMSG.BAK"}},
       {{"work/SYSMSG.DAT", dat},
        {"work/SYSMSG.IDX", ""},
        {"old/SYSMSG.BAK", "an older board"}},
       {"-cSYSMSG.DAT", "-rN", "-b"},
       "Config. File (-c): SYSMSG.DAT",
       {"Backup SYSMSG.BAK was written (the older one became SYSMSG.B01)."},
       "",
       {{"old/SYSMSG.B01", "an older board"}, {"old/SYSMSG.BAK", dat}},
       {"work/SYSMSG.B01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* folder : {"work", "dosc", "dosc/LORA", "tosser", "old"}) {
      make_folder(dir.file(folder));
    }
    write_file(dir.file("dosc/LORA/SYSMSG.DAT"), dat);
    for (const auto& [name, target] : c.links) {
      ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0) << name;
    }
    for (const auto& [name, bytes] : c.put) {
      write_file(dir.file(name), bytes);
    }
    std::string cwd = *c.cwd ? dir.file(c.cwd) : dir.path();
    RunResult r = run_binary(cwd, c.args, "y");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.output.find("\n" + c.config_line + "\n"), std::string::npos)
        << r.output;
    for (const std::string& line : c.told) {
      EXPECT_NE(r.output.find("\n" + line + "\n"), std::string::npos)
          << line << "\n"
          << r.output;
    }
    EXPECT_EQ(r.errors, c.errors);
    // The links stay links, to the files replaced.
    for (const auto& [name, target] : c.links) {
      struct stat st;
      ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    for (const auto& [name, bytes] : c.after) {
      EXPECT_TRUE(read_file(dir.file(name)) == bytes) << name;
    }
    for (const std::string& name : c.absent) {
      EXPECT_FALSE(file_exists(dir.file(name))) << name;
    }
    // The board reads the index beside its own file, where the run put it.
    std::string board =
        c.links[0].second.find("SYSMSG.DAT") != std::string::npos ? "dosc/LORA/"
                                                                  : "work/";
    std::string now = read_file(dir.file(board + "SYSMSG.DAT"));
    EXPECT_EQ(read_file(dir.file(board + "SYSMSG.IDX")), expected_index(now));
    RunResult look = run_binary(cwd, {c.args[0], "-l"}, "");
    EXPECT_EQ(look.status, 0);
    EXPECT_EQ(look.errors.find("does not describe"), std::string::npos)
        << look.errors;
  }
}
