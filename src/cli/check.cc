#include "cli/check.h"

std::string check_settings(const RunSettings& s) {
  if (s.config_path.empty()) {
    return "\nNo config file named (-c).\n";
  }
  if (s.listing && s.first_change != 0) {
    return std::string(
               "\nThe listing (-l) changes nothing and cannot be given -") +
           s.first_change + ".\n";
  }
  if (!s.list_path.empty() && !s.forced_description.empty()) {
    return "\nUnable to force a description (-u) and read a descriptions file "
           "(-d)\n";
  }
  if (!s.forced_description.empty() && s.search_tag.empty()) {
    return "\nUnable to force a description (-u) without an area tag (-a)\n";
  }
  if (s.max_messages < 0 || s.max_messages > kMaxCount) {
    return "\nMaximum messages (-x) must be from 0 to 32767\n";
  }
  if (s.max_age < 0 || s.max_age > kMaxCount) {
    return "\nMaximum age (-e) must be from 0 to 32767\n";
  }
  // An empty -a is most often a variable that was not set ("-a$TAG"): it
  // must not turn a one-area run into an all-areas one.
  if (s.search_tag_given && s.search_tag.empty()) {
    return "\nSearch tag (-a) is empty\n";
  }
  if (s.search_tag.size() > kSearchTagCapacity) {
    return "\nSearch tag (-a) is longer than 31 characters\n";
  }
  return "";
}
