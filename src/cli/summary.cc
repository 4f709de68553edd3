/*
 * Builds the banner and the settings summary as one string and prints nothing itself.
 * summary_text() hands the settings one after another to line(), which appends a label and the
 * value as `show` makes it; the owned fields are first turned into text by shown_value(). An empty
 * text stands for a setting not in use.
 */
#include "cli/summary.h"

#include <iterator>

#include "base/access_level.h"
#include "base/version.h"

namespace {

const char kMaker[] = "the Korvane developers";
const char kNotUsed[] = "[Not Used]";

// The line feed comes first, so more can still be appended to the line just made, as the found
// path is to the configuration file's.
void line(const char* label, const std::string& value, ShowName show,
          std::string* out) {
  *out += "\n";
  *out += label;
  *out += ": ";
  *out += value.empty() ? std::string(kNotUsed) : show(value);
}

// An owned field's line: its value as the operator gave it.
std::string shown_value(const OwnedField& f, const FieldValue& v) {
  switch (f.kind) {
    case ValueKind::kText:
      return v.typed;
    case ValueKind::kNumber:
      // `given` tells a typed 0, shown as "0", from no option at all, which gives the empty text
      // and so "[Not Used]".
      return v.given ? std::to_string(v.number) : "";
    case ValueKind::kLevel: {
      const AccessLevel* level = access_level_of(uint8_t(v.number));
      return level ? level->name : "";
    }
    case ValueKind::kFlags:
      return v.given ? flags_text(v.number) : "[Not Set]";
    case ValueKind::kSwitch:
      return v.given ? "Filled" : "";
  }
  return "";
}

}  // namespace

std::string summary_text(const RunSettings& s, ShowName show,
                         const std::string& config_found) {
  // The date and time are those of this file's own compilation, so a build that recompiles only
  // other files leaves them as they were.
  std::string out = std::string("\nKorvane v") + kVersion + " - " + kMaker +
                    "\n\nCompiled " + __DATE__ + " @ " + __TIME__ + "\n";
  line("Config. File (-c)", s.config_path, show, &out);
  if (!config_found.empty() && config_found != s.config_path) {
    out += " (" + show(config_found) + ")";
  }
  line("Descriptions (-d)", s.list_names(), show, &out);
  for (size_t i = 0; i < s.area_list_options.size(); ++i) {
    // A list without a file gets a "[Not Used]" line only where its option asks for one.
    if (s.area_list_paths[i].empty() && !s.area_list_options[i].shown_unused) {
      continue;
    }
    line(s.area_list_options[i].label, s.area_list_paths[i], show, &out);
  }
  // The owned fields in the table's order, and the search tag, which a
  // description typed needs, just before the description.
  for (size_t i = 0; i < std::size(kOwnedFields); ++i) {
    if (i == kDescriptionRow) {
      line("  Search Tag (-a)", s.search_tag, show, &out);
    }
    line(kOwnedFields[i].label, shown_value(kOwnedFields[i], s.fields[i]), show,
         &out);
  }
  line("Forced Write (-f)", s.forced_write ? "Yes" : "Only if empty", show,
       &out);
  return out;
}
