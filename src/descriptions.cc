/*
 * Gathers descriptions for area tags from the lists given with -d and hands them back by record or
 * by tag. start_wanted_tags empties the shared table and settles whether the tags come from the
 * records or from the one searched for. want_tag_of then adds a record's tag, open_descriptions
 * streams the lists through the table in the order given, and look_up reads the results. The order
 * matters: starting drops earlier entries, and open_descriptions sizes the per-list counters that
 * count_description indexes.
 */
#include "descriptions.h"

#include "base/code_page.h"
#include "base/text.h"
#include "desclist/list_scan.h"
#include "record/coding.h"

namespace {

// Streams the list through the wanted tags, a second time converted when
// it is UTF-8 text with a byte of 0x80 or above.
Problem scan(const std::string& path, const ReadAt& read, uint16_t list,
             WantedTags* tags, long* marked_out) {
  Utf8Check check;
  ScanHooks first;
  first.observe = [&check](std::string_view piece) { check.add(piece); };
  if (Problem p = scan_list(read, first, list, tags)) {
    return Problem::error_reading(path, p.reason);
  }
  // A list that is plain ASCII, or not valid UTF-8 (a lone 0x82, say), keeps what the first pass
  // found, and *marked_out stays as the caller set it.
  if (check.valid() && check.any_high()) {
    long marked = 0;
    ScanHooks again;
    again.convert = [&marked](std::string_view line, std::string* converted) {
      converted->clear();
      marked += long(utf8_to_cp437_or_mark(line, converted));
    };
    // A scan fills only tags that have no description yet, so without this the second pass would
    // leave the unconverted text in place. What earlier lists gave stays, and still wins.
    clear_found_descriptions(tags, list);
    if (Problem p = scan_list(read, again, list, tags)) {
      return Problem::error_reading(path, p.reason);
    }
    *marked_out = marked;
  }
  return {};
}

// Opens the list `path` names (one -d), list number `list`, and streams it
// through the tags; *id tells it apart from the run's other files.
Problem open_list(platform::Env& env, const std::string& path, uint16_t list,
                  WantedTags* tags, long* marked_out, platform::FileId* id) {
  platform::Place place;
  if (Problem p =
          locate_or_refuse(env, path, &place, Problem::list_not_opened)) {
    return p;
  }
  platform::ByteFile file(env);
  if (Problem p = file.open(place, false)) {
    return Problem::list_not_opened(path, p.reason);
  }
  *id = file.id();
  // Holds `file` by reference, so it must not outlive this call; the scan is over before the file
  // goes.
  ReadAt read = [&file](uint64_t offset, char* buf, size_t n, size_t* got) {
    return file.read_some(offset, buf, n, got);
  };
  return scan(path, read, list, tags, marked_out);
}

}  // namespace

Problem start_wanted_tags(const RunSettings& s, size_t records,
                          DescriptionLists* lists) {
  // Only the tags the lists are asked for.
  lists->wants_record_tags = !s.list_paths.empty() && s.search_tag.empty();
  reset_wanted_tags(&lists->tags, lists->wants_record_tags ? records : 1);
  // The pointers held here lead to entries the reset has just dropped.
  lists->record_tags.clear();
  if (lists->wants_record_tags) {
    lists->record_tags.reserve(records);
  }
  if (!s.list_paths.empty() && !s.search_tag.empty()) {
    return add_wanted_tag(&lists->tags, s.search_tag_text);
  }
  return {};
}

Problem want_tag_of(const uint8_t* record, DescriptionLists* lists) {
  Problem problem;
  want_tag_of(record, lists, &problem);
  return problem;
}

bool want_tag_of(const uint8_t* record, DescriptionLists* lists,
                 Problem* problem) {
  if (!lists->wants_record_tags) {
    return true;
  }
  const WantedTag* held;
  if (!add_wanted_tag(&lists->tags, decode_text(record, kTag), problem,
                      &held)) {
    return false;
  }
  // A null is pushed too, for a tag that is empty or holds a blank, so that a record's number
  // stays its index here as long as the records are added in order from the first.
  lists->record_tags.push_back(held);
  return true;
}

Problem open_descriptions(platform::Env& env, const RunSettings& s,
                          DescriptionLists* lists) {
  lists->ids.assign(s.list_paths.size(), platform::FileId());
  // The -1 stays for a list that was not converted, while 0 tells of one converted with nothing
  // marked.
  lists->marked.assign(s.list_paths.size(), -1);
  lists->found.assign(s.list_paths.size(), 0);
  lists->kept.assign(s.list_paths.size(), 0);
  lists->cut.assign(s.list_paths.size(), 0);
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    if (Problem p = open_list(env, s.list_paths[k], uint16_t(k), &lists->tags,
                              &lists->marked[k], &lists->ids[k])) {
      return p;
    }
  }
  if (!s.list_paths.empty() && !s.search_tag.empty() &&
      found_description_count(lists->tags) == 0) {
    return Problem::tag_not_in_list(s.search_tag, s.list_names());
  }
  return {};
}

void add_description_roles(const RunSettings& s, const DescriptionLists& lists,
                           std::vector<FileRole>* roles) {
  for (size_t k = 0; k < s.list_paths.size(); ++k) {
    roles->push_back({&s.list_paths[k], "-d", lists.ids[k], true, nullptr});
  }
}

std::optional<FoundDescription> look_up(const DescriptionLists& lists,
                                        std::string_view tag) {
  FoundDescription found;
  if (!find_wanted_description(lists.tags, tag, &found.text, &found.list,
                               &found.cut)) {
    return std::nullopt;
  }
  return found;
}

std::optional<FoundDescription> look_up(const DescriptionLists& lists,
                                        size_t record, std::string_view tag) {
  const WantedTag* held =
      record < lists.record_tags.size() ? lists.record_tags[record] : nullptr;
  // The entry remembered for the record spares a hash, but serves only while `tag` is still the
  // one it was added with, case aside. A changed tag, a null entry or a record past the end goes
  // through the table instead.
  if (!held || !equal_ignoring_case(held->first.upper, tag)) {
    return look_up(lists, tag);
  }
  const WantedEntry& entry = held->second;
  if (!entry.found) {
    return std::nullopt;
  }
  FoundDescription found;
  found.text = found_description(lists.tags, entry);
  found.list = entry.list;
  found.cut = entry.cut;
  return found;
}

void count_description(bool found, size_t list, bool kept, bool cut,
                       DescriptionLists* lists) {
  if (found) {
    ++lists->found[list];
    lists->kept[list] += kept;
    // A cut counts only where the description was not kept: found, kept and cut together add 1, 1
    // and 0.
    lists->cut[list] += cut && !kept;
  } else {
    ++lists->not_found;
  }
}
