// What the end-to-end runs of the built binary share: the demo board in a
// scratch folder, the usage screen and the banner and summary a run shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

const std::string kDemo = KORVANE_SOURCE_DIR "/demo";

const char kUsage[] =
    "\nUsage: Korvane [options]\n"
    "\nOptions:  -d<descriptions_file_name>"
    "\n          -c<config_file_path_name>"
    "\n          -r<read_access_level> .... T,L,N,P etc."
    "\n          -w<write_access_level> ... T,L,N,P etc."
    "\n          -x<maximum messages> ....."
    "\n          -e<maximum age> .........."
    "\n          -a<tag> .................. search for & only apply to tag"
    "\n          -q ....................... apply QWK tag"
    "\n          -f ....................... forced write"
    "\n          -s ....................... write Squish.Cfg"
    "\n          --fidoconfig=<file> ...... write husky fidoconfig areas"
    "\n          --drive D=<folder> ....... the board's drive D: is <folder> "
    "there"
    "\n          -g ....................... flag P(or)V (and) A,G"
    "\n          -n ....................... preview changes, write nothing"
    "\n          -l ....................... list areas, change nothing"
    "\n          -b ....................... keep a backup copy (.BAK)"
    "\n          --undo ................... swap the file and its newest backup"
    "\n          --undo=<backup> .......... put back that backup (B02, say)"
    "\n          \"-udescription to use\" ... use supplied description (quoted)"
    "\n          \"-odefault origin line\" .. must be in double quotes\n"
    "\nNOTE: To allow spaces in the -u and -o arguments the ENTIRE string"
    "\n      (including the -o or -u) MUST be enclosed in double quotation "
    "marks.\n";
const char kPause[] = "\n[Press any key]";
const char kExamples[] =
    "\n\nExamples:\n"
    "\nKorvane -cD:\\LORA\\SYSMSG.DAT -dD:\\NET\\FIDONET.NA -rN -wS -q "
    "\"-oA_X_A_X_A\""
    "\n[Uses D:\\NET\\FIDONET.NA, writes to D:\\LORA\\SYSMSG.DAT, sets read "
    "access"
    "\n to Normal and write access to Sysop, fills QWK tag with echoarea tag, "
    "fills"
    "\n any empty origin fields with \"A_X_A_X_A\"]\n"
    "\nKorvane -cSYSMSG.DAT -dFIDONET.NA -aHOLYSMOKE"
    "\n[Uses SYSMSG.DAT and searches FIDONET.NA for tag HOLYSMOKE and applies"
    "\n the description (if) found]\n"
    "\nKorvane -cSYSMSG.DAT \"-uMonkey Business\" -aMONKEY_BUS -q -f"
    "\n[Uses SYSMSG.DAT and applies the description \"Monkey Business\" to the"
    "\n area MONKEY_BUS and fills the QWK tag - will write to fields even if"
    "\n they aren't empty]\n";

const std::string kNU = "[Not Used]";

// The summary's lines by label, each as the summary shows it when its
// option is not given; the backup's line shows only when it has a name.
struct Summary {
  std::string config = kNU;                // -c
  std::string list = kNU;                  // -d
  std::string squish = kNU;                // -s
  std::string max_messages = kNU;          // -x
  std::string max_age = kNU;               // -e
  std::string read = kNU;                  // -r
  std::string write = kNU;                 // -w
  std::string tag = kNU;                   // -a
  std::string description = kNU;           // -u
  std::string origin = kNU;                // -o
  std::string qwk = kNU;                   // -q
  std::string flags = "[Not Set]";         // -g
  std::string forced = "Only if empty";    // -f
  std::optional<std::string> backup = {};  // -b
};

// The banner and summary with those lines.
inline std::string shown_summary(const Summary& s) {
  std::string text =
      "\nKorvane v1.00 - the Korvane developers\n\nCompiled <date>\n";
  text += "\nConfig. File (-c): " + s.config;
  text += "\nDescriptions (-d): " + s.list;
  text += "\n  Squish.Cfg (-s): " + s.squish;
  text += "\n  Max. Msgs. (-x): " + s.max_messages;
  text += "\n    Max. Age (-e): " + s.max_age;
  text += "\n Read Access (-r): " + s.read;
  text += "\nWrite Access (-w): " + s.write;
  text += "\n  Search Tag (-a): " + s.tag;
  text += "\nForced Desc. (-u): " + s.description;
  text += "\n Origin Line (-o): " + s.origin;
  text += "\n     QWK Tag (-q): " + s.qwk;
  text += "\n       Flags (-g): " + s.flags;
  text += "\nForced Write (-f): " + s.forced;
  if (s.backup) {
    text += "\n      Backup (-b): " + *s.backup;
  }
  return text;
}

// The same, and the prompt answered.
inline std::string summary(const Summary& s) {
  return shown_summary(s) + "\n\nOkay to continue? \n";
}

// The demo board copied into a scratch folder.
struct DemoBoard {
  TempDir dir;
  std::string dat, idx, na;
  DemoBoard() {
    dat = read_file(kDemo + "/SYSMSG.DAT");
    idx = read_file(kDemo + "/SYSMSG.IDX");
    na = read_file(kDemo + "/FIDONET.NA");
    write_file(dir.file("SYSMSG.DAT"), dat);
    write_file(dir.file("SYSMSG.IDX"), idx);
    write_file(dir.file("FIDONET.NA"), na);
  }
  RunResult run(const std::vector<std::string>& args, const std::string& keys) {
    RunResult r = run_binary(dir.path(), args, keys);
    r.output = mask_build_date(r.output);
    return r;
  }
  std::string file(const char* name) { return read_file(dir.file(name)); }
};

// A run that stops before the prompt: its arguments and answer, what it
// shows on standard output and standard error, and how the board is made
// wrong first.
struct EarlyStop {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  std::string output;
  std::string errors;
  std::function<void(const TempDir&)> setup = {};
};

// Each stops with status 1, shows exactly what it says, and touches no
// file.
template <size_t N>
void expect_early_stops(const EarlyStop (&cases)[N]) {
  for (const EarlyStop& c : cases) {
    DemoBoard board;
    if (c.setup) {
      c.setup(board.dir);
    }
    auto before = snapshot(board.dir);
    RunResult r = board.run(c.args, c.keys);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_EQ(r.errors, c.errors) << c.name;
    EXPECT_EQ(snapshot(board.dir), before) << c.name;
  }
}

// Sets a text field of record `k` in `bytes`, NUL-filled to `width`.
inline void set_text(std::string* bytes, int k, size_t offset, size_t width,
                     const std::string& text) {
  std::string field = text + std::string(width - text.size(), '\0');
  bytes->replace(size_t(k) * 512 + offset, width, field);
}

}  // namespace
