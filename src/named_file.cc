/*
 * Turns names into places and the refusals met there into the problems a run reports, then checks
 * the places found against each other. Finding goes through platform::locate(), whose refusals are
 * either the system's, reported with its reason, or the walk's own, worded by way_problem().
 * Outputs differ in that a system refusal is only noted in the file's record.
 */
#include "named_file.h"

#include "base/text.h"
#include "desclist/wanted_tags.h"
#include "record/layout.h"

Problem way_problem(const std::string& typed, const platform::WayRefusal& why) {
  if (why.kind == platform::WayRefusal::Kind::kWritableFolder) {
    return Problem::writable_folder(typed, why.who, why.via_acl, why.where,
                                    why.user);
  }
  // A link of two names on the way is named itself: it is the way in.
  if (why.kind == platform::WayRefusal::Kind::kHardLinks) {
    return Problem::hard_links(why.link_is_name ? typed : why.where, why.links,
                               why.who, why.via_acl);
  }
  // A link of a user the run may not follow.
  if (why.privileged) {
    // Tested before link_is_name, so a privileged run gets this problem for a final link as well
    // as for one on the way.
    return Problem::root_link(typed, why.user, why.where);
  }
  if (why.link_is_name) {
    return Problem::link_of_other(typed, why.user);
  }
  return Problem::link_on_way(typed, why.user, why.where);
}

Problem locate_or_refuse(platform::Env& env, const std::string& typed,
                         platform::Place* place, NotOpened not_opened) {
  platform::WayRefusal why;
  if (platform::locate(env, typed, place, &why)) {
    return {};
  }
  if (why.kind == platform::WayRefusal::Kind::kSystem) {
    return not_opened(typed, system_reason(why.error));
  }
  return way_problem(typed, why);
}

std::string found_path(platform::Env& env, const std::string& typed,
                       const platform::Place& place) {
  if (!place.through_link) {
    return typed;
  }
  // A file in the working folder keeps its bare name, "SYSMSG.DAT" and not "./SYSMSG.DAT".
  std::string folder = platform::folder_from_here(env, place);
  return folder == "." ? place.name : folder + "/" + place.name;
}

Problem place_output(platform::Env& env, OutputFile* r) {
  platform::WayRefusal why;
  r->placed = platform::locate(env, r->path, &r->place, &why);
  if (r->placed) {
    return {};
  }
  if (why.kind != platform::WayRefusal::Kind::kSystem) {
    return way_problem(r->path, why);
  }
  // Success here does not mean the folder was found: callers have to look at r->placed before they
  // use r->place.
  r->missing = why.error;
  return {};
}

bool one_file(const platform::Place& a, const platform::Place& b) {
  if (a.exists || b.exists) {
    // A file that exists and one still to be made are never one, even under equal names.
    return a.exists && b.exists && a.status.id == b.status.id;
  }
  return a.folder_status.id == b.folder_status.id &&
         equal_ignoring_case(a.name, b.name);
}

Problem same_files(const std::vector<FileRole>& roles) {
  for (size_t i = 0; i < roles.size(); ++i) {
    for (size_t j = i + 1; j < roles.size(); ++j) {
      // Identities are compared only when both files exist, and `place` is followed only when
      // neither does, so an existing file's role needs no place.
      bool same =
          roles[i].exists && roles[j].exists
              ? roles[i].id == roles[j].id
              : !roles[i].exists && !roles[j].exists &&
                    platform::same_new_file(*roles[i].place, *roles[j].place);
      if (same) {
        return Problem::same_file(*roles[i].name, roles[i].role, *roles[j].name,
                                  roles[j].role);
      }
    }
  }
  return {};
}

Problem board_sized(const std::string& name, const platform::ByteFile& file) {
  // The division drops a trailing partial record, and a file of exactly kMostAreas whole records
  // still passes.
  uint64_t records = file.size() / kRecordSize;
  if (records > kMostAreas) {
    return Problem::too_many_records(name, records);
  }
  return {};
}
