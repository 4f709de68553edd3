#include "cli/summary.h"

#include <cstdio>

#include "base/version.h"
#include "platform/console.h"

namespace {

const char kMaker[] = "the Korvane developers";

const char* or_not_used(const std::string& text) {
  return text.empty() ? "[Not Used]" : text.c_str();
}

}  // namespace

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
  std::fprintf(out, "\n Read Access (-r): %s", or_not_used(s.read_level_name));
  std::fprintf(out, "\nWrite Access (-w): %s", or_not_used(s.write_level_name));
  std::fprintf(out, "\n  Search Tag (-a): %s", or_not_used(s.search_tag));
  std::fprintf(out, "\nForced Desc. (-u): %s",
               or_not_used(s.forced_description));
  std::fprintf(out, "\n Origin Line (-o): %s", or_not_used(s.origin_line));
  std::fprintf(out, "\n     QWK Tag (-q): %s",
               s.fill_qwk ? "Filled" : "[Not Used]");
  std::fprintf(out, "\n       Flags (-g): %s",
               s.flags_given ? s.flags_text.c_str() : "[Not Set]");
  std::fprintf(out, "\nForced Write (-f): %s",
               s.forced_write ? "Yes" : "Only if empty");
}
