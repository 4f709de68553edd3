/*
 * Holds the texts of the usage screen as constants. They are written out by hand, not built from
 * the option tables, so a change to the options needs a change here too. The include is needed for
 * linking: a const at namespace scope is local to its file unless it is declared extern first, as
 * the header does.
 */
#include "cli/usage.h"

// Adjacent literals are joined into one string. A line on the screen begins at a "\n", not at each
// literal: the last two literals here make one line of the note.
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

// No line feed ends this text; the examples begin with two, one to end this line and one to leave
// a blank line.
const char kUsagePause[] = "\n[Press any key]";

// The quotes go around a whole argument because parse_arguments() takes a joined value from a
// single one: "-uMonkey Business" gives Monkey Business, while unquoted, Business would arrive
// alone and be returned as unrecognised.
const char kUsageExamples[] =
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
