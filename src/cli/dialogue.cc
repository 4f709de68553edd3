/*
 * Holds the run's conversation with the operator, written to the stream platform::out() gives. The
 * usage path prints one screen, waits for a key and prints the examples. The settings path prints
 * a banner and the values held in RunSettings, then asks a question whose answer goes back to the
 * caller as a bool. No setting is altered on the way.
 */
#include "cli/dialogue.h"

#include <cstdio>

#include "cli/text.h"
#include "platform/console.h"

namespace {

const char kVersion[] = "1.00";
const char kMaker[] = "the Korvane developers";

// Adjacent literals join with nothing between them, so a sentence split across two, as before
// "marks.", keeps its space inside the quotes.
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
    "\n          -g ....................... flag P(or)V (and) A,G"
    "\n          \"-udescription to use\" ... use supplied description (quoted)"
    "\n          \"-odefault origin line\" .. must be in double quotes\n"
    "\nNOTE: To allow spaces in the -u and -o arguments the ENTIRE string"
    "\n      (including the -o or -u) MUST be enclosed in double quotation "
    "marks.\n"
    "\n[Press any key]";

const char kExamples[] =
    "\n\nExamples:\n"
    "\nKorvane -cD:LORASYSMSG.DAT -dD:NETFIDONET.NA -rN -wS -q \"-oA_X_A_X_A\""
    "\n[Uses D:NETFIDONET.NA, writes to D:LORASYSMSG.DAT, sets read access"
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

// The pointer returned may lead into the caller's string, so it holds only while that string lives
// unchanged. The fields passed below belong to the RunSettings and outlast each fprintf.
const char* or_not_used(const std::string& text) {
  return text.empty() ? "[Not Used]" : text.c_str();
}

}  // namespace

void show_usage() {
  std::FILE* out = platform::out();
  std::fputs(kUsage, out);
  std::fflush(out);
  // The key only paces the two screens: its value is dropped, so whatever read_key returns, the
  // examples follow.
  platform::read_key(false);
  std::fputs(kExamples, out);
  std::fflush(out);
}

void show_summary(const RunSettings& s) {
  std::FILE* out = platform::out();
  std::fprintf(out, "\nKorvane v%s - %s\n", kVersion, kMaker);
  std::fprintf(out, "\nCompiled %s @ %s\n", __DATE__, __TIME__);
  std::fprintf(out, "\nConfig. File (-c): %s", s.config_path.c_str());
  std::fprintf(out, "\nDescriptions (-d): %s", or_not_used(s.list_path));
  std::fprintf(out, "\n  Squish.Cfg (-s): %s", or_not_used(s.squish_path));
  std::fprintf(out, "\n  Max. Msgs. (-x): %s",
               or_not_used(s.max_messages_text));
  std::fprintf(out, "\n    Max. Age (-e): %s", or_not_used(s.max_age_text));
  std::fprintf(out, "\n Read Access (-r): %s",
               or_not_used(s.read_level_name));
  std::fprintf(out, "\nWrite Access (-w): %s",
               or_not_used(s.write_level_name));
  std::fprintf(out, "\n  Search Tag (-a): %s", or_not_used(s.search_tag));
  std::fprintf(out, "\nForced Desc. (-u): %s",
               or_not_used(s.forced_description));
  std::fprintf(out, "\n Origin Line (-o): %s", or_not_used(s.origin_line));
  std::fprintf(out, "\n     QWK Tag (-q): %s",
               s.fill_qwk ? "Filled" : "[Not Used]");
  // flags_given decides here, not an empty text, so flags given with an empty flags_text would
  // show a blank instead of the placeholder.
  std::fprintf(out, "\n       Flags (-g): %s",
               s.flags_given ? s.flags_text.c_str() : "[Not Set]");
  std::fprintf(out, "\nForced Write (-f): %s",
               s.forced_write ? "Yes" : "Only if empty");
}

bool confirm_run() {
  std::FILE* out = platform::out();
  std::fputs("\n\nOkay to continue? ", out);
  std::fflush(out);
  int key = platform::read_key(true);
  std::fputs("\n", out);
  // The sign is tested before the cast because narrowing to char could turn a negative code into a
  // letter: -167 would become 89, which is 'Y'.
  if (key < 0 || upper_ascii(char(key)) != 'Y') {
    std::fputs("\nOperation aborted.\n", out);
    std::fflush(out);
    return false;
  }
  return true;
}
