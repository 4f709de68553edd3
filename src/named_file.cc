#include "named_file.h"

#include <string.h>

Problem way_problem(const std::string& typed, const platform::WayRefusal& why,
                    Msg missing) {
  using Kind = platform::WayRefusal::Kind;
  switch (why.kind) {
    case Kind::kSystem:
      break;
    case Kind::kWritableFolder:
      return problem(Msg::kWritableFolder, typed, why.who, why.where,
                     why.user);
    case Kind::kForeignLink:
      if (why.privileged) {
        return problem(Msg::kRootLink, typed, why.user, why.where);
      }
      return problem(why.link_is_name ? Msg::kLinkOfOther : Msg::kLinkOnWay,
                     typed, why.user, why.where);
  }
  return problem(missing, typed, strerror(why.error));
}

Problem find_place(platform::Env& env, const std::string& typed,
                   platform::Place* place, Msg missing) {
  platform::WayRefusal why;
  if (!platform::find_place(env, typed, place, &why)) {
    return way_problem(typed, why, missing);
  }
  return {};
}

