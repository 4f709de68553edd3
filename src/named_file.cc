#include "named_file.h"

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
    return Problem::root_link(typed, why.user, why.where);
  }
  if (why.link_is_name) {
    return Problem::link_of_other(typed, why.user);
  }
  return Problem::link_on_way(typed, why.user, why.where);
}

Problem find_place(platform::Env& env, const std::string& typed,
                   platform::Place* place, NotOpened not_opened) {
  platform::WayRefusal why;
  if (platform::find_place(env, typed, place, &why)) {
    return {};
  }
  if (why.kind == platform::WayRefusal::Kind::kSystem) {
    return not_opened(typed, system_reason(why.error));
  }
  return way_problem(typed, why);
}
