#include "area_lists.h"

#include <algorithm>

#include "platform/batches.h"
#include "platform/place.h"
#include "record/layout.h"
#include "writers.h"

namespace {

// The bytes of `file` from its start onto *bytes, in pieces, until its end
// or once `most` are read; fails with the system's reason.
Problem read_whole(platform::ByteFile& file, uint64_t most,
                   std::string* bytes) {
  constexpr size_t kPiece = 1 << 16;
  std::vector<char> buf(kPiece);
  for (uint64_t at = 0; at < most;) {
    size_t got;
    if (Problem p = file.read_some(at, buf.data(), kPiece, &got)) {
      return p;
    }
    if (got == 0) {
      break;
    }
    bytes->append(buf.data(), got);
    at += got;
  }
  return {};
}

// An existing list's bytes (the list's, or a `backup` of it, at `place`,
// named `path`), whole, into *old, each line checked against its format;
// the list's own status as read goes to list.old_status.
Problem read_old_list(platform::Env& env, AreaList& list,
                      const platform::Place& place, const std::string& path,
                      bool backup, std::string* old) {
  platform::ByteFile file(env);
  if (Problem p = file.open(place, false)) {
    if (backup) {
      return Problem::error_reading(path, p.reason);
    }
    return Problem::area_list_not_written(path, list.format.option.noun,
                                          p.reason);
  }
  if (!backup) {
    list.old_status = file.status();
  }
  if (Problem p = read_whole(file, UINT64_MAX, old)) {
    return Problem::error_reading(path, p.reason);
  }
  long number = 1;
  std::string_view rest(*old);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!list.format.is_list_line(line)) {
      return Problem::not_area_list(path, number, list.format.option.option);
    }
    ++number;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return {};
}

// A folder's path made whole and written with '/': "/srv/lora", "C:/LORA".
std::string whole_folder(platform::Env& env, const std::string& walked) {
  std::string folder = walked;
  bool whole = !folder.empty() && (folder[0] == '/' || folder[0] == '\\' ||
                                   (folder.size() >= 2 && folder[1] == ':'));
  std::string here;
  if (!whole && env.working_folder(&here) == 0) {
    folder = here + "/" + folder;
  }
  // The names, without "." and empty ones, from "/" when it was whole.
  std::string path =
      !folder.empty() && (folder[0] == '/' || folder[0] == '\\') ? "/" : "";
  std::string name;
  for (char c : folder + "/") {
    if (c != '/' && c != '\\') {
      name += c;
      continue;
    }
    if (!name.empty() && name != ".") {
      path += (path.empty() || path.back() == '/' ? "" : "/") + name;
    }
    name.clear();
  }
  return path.empty() ? "/" : path;
}

// The bytes of `name`, a file the list names: a whole path, or one
// relative to the list's folder, found by the walk's rules; nullopt when it
// cannot be read.
std::optional<std::string> read_named(platform::Env& env, const AreaList& list,
                                      const std::string& name) {
  bool whole = !name.empty() && (name[0] == '/' || name[0] == '\\' ||
                                 (name.size() >= 2 && name[1] == ':'));
  std::string path = whole ? name : list.output.place.folder_path + "/" + name;
  platform::Place place;
  platform::WayRefusal why;
  if (!platform::locate(env, path, &place, &why) || !place.exists) {
    return std::nullopt;
  }
  platform::ByteFile file(env);
  if (file.open(place, false)) {
    return std::nullopt;
  }
  // A file a list includes is a configuration's, far smaller than this.
  constexpr uint64_t kMost = uint64_t(1) << 24;
  std::string bytes;
  if (read_whole(file, kMost, &bytes)) {
    return std::nullopt;
  }
  return bytes;
}

// The disk as a format sees it, through the Env and the walk's rules.
class EnvDisk : public ListDisk {
 public:
  EnvDisk(platform::Env& env, AreaList& list) : env_(env), list_(&list) {}
  std::string board_folder() const override { return list_->board_folder; }
  bool names_in_any_case() const override { return env_.names_in_any_case(); }
  // Each folder is listed once for the list made: a format asks for the
  // same folders area after area.
  std::optional<std::vector<std::string>> names_in(
      const std::string& path) const override {
    auto at = listed_.find(path);
    if (at == listed_.end()) {
      at = listed_.emplace(path, list_names(path)).first;
    }
    return at->second;
  }
  // Each file is read once, before the prompt, and kept for the run.
  std::optional<std::string> read(const std::string& path) const override {
    auto at = list_->named_files.find(path);
    if (at == list_->named_files.end()) {
      at = list_->named_files.emplace(path, read_named(env_, *list_, path))
               .first;
    }
    return at->second;
  }

 private:
  std::optional<std::vector<std::string>> list_names(
      const std::string& path) const {
    platform::Place place;
    platform::WayRefusal why;
    if (!platform::locate(env_, path, &place, &why) || !place.exists ||
        place.status.kind != platform::EntryKind::kFolder) {
      return std::nullopt;
    }
    platform::Folder entry;
    platform::FileStatus status;
    if (env_.open_entry(place.at(), place.name.c_str(), &entry, &status) != 0) {
      return std::nullopt;
    }
    std::vector<std::string> names;
    int error = env_.list_folder(entry, &names);
    env_.close_entry(entry);
    if (error != 0) {
      return std::nullopt;
    }
    return names;
  }

  platform::Env& env_;
  AreaList* list_;  // whose named files are kept
  mutable std::map<std::string, std::optional<std::vector<std::string>>>
      listed_;  // by folder
};

// Whether the file the list replaces is still the one read: the same
// identity, size and time.
bool unchanged_since_read(const AreaList& list) {
  platform::ByteFile file(list.env);
  platform::FileStatus now;
  if (!file.open(list.output.place, false)) {
    now = file.status();
  } else if (!list.output.file.held_status(&now)) {
    // Where the run holds it alone since the checks (Windows), it cannot
    // be opened again, nor changed by another program: the hold tells.
    return false;
  }
  const platform::FileStatus& then = list.old_status;
  return now.id == then.id && now.size == then.size &&
         now.modified == then.modified;
}

// What the list is updated from: its backup's bytes for an undo that puts
// that back, else the list's own.
std::optional<std::string_view> old_bytes(const AreaList& list) {
  if (list.base) {
    return std::string_view(*list.base);
  }
  if (!list.old) {
    return std::nullopt;
  }
  return std::string_view(*list.old);
}

}  // namespace

AreaList::AreaList(platform::Env& env, const AreaListFormat& f,
                   const std::string& path,
                   const std::vector<FurtherValue>& further)
    : env(env), format(f), output(env), areas(f.take_areas(further)) {
  output.path = path;
}

AreaLists given_area_lists(platform::Env& env, const RunSettings& s) {
  AreaLists lists;
  for (size_t i = 0; i < kAreaListFormatCount; ++i) {
    if (!s.area_list_paths[i].empty()) {
      lists.push_back(std::make_unique<AreaList>(
          env, *kAreaListFormats[i], s.area_list_paths[i], s.further_given));
    }
  }
  return lists;
}

void take_areas(AreaLists& lists, const uint8_t* record) {
  for (auto& list : lists) {
    list->areas->add(record);
  }
}

void take_backup_areas(AreaLists& lists, const RunSettings& s) {
  for (auto& list : lists) {
    list->areas_now = std::move(list->areas);
    list->areas = list->format.take_areas(s.further_given);
  }
}

Problem place_area_lists(platform::Env& env, AreaLists& lists,
                         std::vector<FileRole>* roles) {
  for (auto& list : lists) {
    OutputFile& r = list->output;
    if (Problem p = place_output(env, &r)) {
      return p;
    }
    if (r.placed) {
      platform::FileId id;
      bool exists = platform::file_id(r.place, &id);
      roles->push_back(
          {&r.path, list->format.option.option, id, exists, &r.place});
    }
  }
  return {};
}

Problem make_area_lists(platform::Env& env, bool undo, ShowText show_name,
                        ShowText show, const platform::Place& config,
                        AreaLists& lists) {
  for (auto& list : lists) {
    list->board_folder = whole_folder(env, config.folder_path);
    const OutputFile& r = list->output;
    if (!r.placed) {
      return Problem::area_list_not_written(r.path, list->format.option.noun,
                                            system_reason(r.missing));
    }
    platform::FileId id;
    if (platform::file_id(r.place, &id)) {
      list->old.emplace();
      if (Problem p =
              read_old_list(env, *list, r.place, r.path, false, &*list->old)) {
        return p;
      }
    }
    if (list->base_place) {
      list->base.emplace();
      if (Problem p = read_old_list(env, *list, *list->base_place,
                                    list->base_path, true, &*list->base)) {
        return p;
      }
    }
    std::string name = show_name(r.path);
    if (Problem p = list->areas->refusal(old_bytes(*list), name, show)) {
      return p;
    }
    EnvDisk disk(env, *list);
    list->made = list->areas->make(old_bytes(*list), name, show, disk);
    list->space = list->made.bytes.size();
    if (undo) {
      list->space = std::max<uint64_t>(
          list->space, list->areas_now->make(old_bytes(*list), name, show, disk)
                           .bytes.size());
    }
  }
  return {};
}

Problem make_area_list_space(bool run, platform::Env& env,
                             const platform::FileStatus& config,
                             SpaceClaims* claims, AreaLists& lists) {
  for (auto& list : lists) {
    OutputFile& r = list->output;
    const char* noun = list->format.option.noun;
    // A new list takes its mode alone: its tags and paths are the board's,
    // and the file stays the run's, for the tosser that reads it may be
    // root's.
    const platform::FileStatus* like = r.place.exists ? nullptr : &config;
    platform::Takes takes = r.place.exists ? platform::Takes::kModeOwnerAndGroup
                                           : platform::Takes::kModeOnly;
    if (Problem p = make_space(run, env, &r, list->space, like, takes, claims,
                               [&r, noun](const std::string& reason) {
                                 return Problem::area_list_not_written(
                                     r.path, noun, reason);
                               })) {
      return p;
    }
  }
  return {};
}

void restart_area_lists(const RunSettings& s, AreaLists& lists) {
  for (auto& list : lists) {
    if (list->format.lines_take_owned_fields) {
      list->areas = list->format.take_areas(s.further_given);
      list->retaken = true;
    }
  }
}

void take_areas_again(AreaLists& lists, const uint8_t* record) {
  for (auto& list : lists) {
    if (list->retaken) {
      list->areas->add(record);
    }
  }
}

void make_area_lists_again(ShowText show_name, ShowText show,
                           AreaLists& lists) {
  // The files the lists name were read before the prompt.
  for (auto& list : lists) {
    if (list->retaken) {
      EnvDisk disk(list->env, *list);
      list->made = list->areas->make(old_bytes(*list),
                                     show_name(list->output.path), show, disk);
    }
  }
}

Problem remake_area_lists(platform::ByteFile& config,
                          std::vector<uint8_t>& batch, const RunSettings& s,
                          ShowText show_name, ShowText show, AreaLists& lists) {
  // Every list: an undo's were made from the backup's records.
  for (auto& list : lists) {
    list->areas = list->format.take_areas(s.further_given);
    list->retaken = true;
  }
  platform::Batches batches(config, kRecordSize, batch);
  if (Problem p = batches.each([&lists](uint8_t* record) {
        take_areas_again(lists, record);
        return true;
      })) {
    return p;
  }
  make_area_lists_again(show_name, show, lists);
  return {};
}

Problem replace_area_lists(AreaLists& lists, Writer* writer) {
  for (auto& list : lists) {
    // The old bytes were read whole before the prompt, and the run holds
    // the list since.
    list->already = list->old && *list->old == list->made.bytes;
    if (list->already) {
      list->output.file.abandon();
      continue;
    }
    if (list->format.checked_before_replacing && list->existed() &&
        writer->writes() && !unchanged_since_read(*list)) {
      return Problem::area_list_changed(list->output.path);
    }
    if (Problem p = writer->replace(&list->output.file, list->made.bytes)) {
      return writing_problem(list->output, p);
    }
  }
  return {};
}

std::vector<Problem> leave_area_lists(AreaLists& lists) {
  std::vector<Problem> left;
  for (auto& list : lists) {
    OutputFile& r = list->output;
    if (!r.file.replaced() && !list->already) {
      r.file.abandon();
      left.push_back(Problem::area_list_left(list->format.option.noun, r.path));
    }
  }
  return left;
}

std::vector<std::string> area_list_nouns(const AreaLists& lists) {
  std::vector<std::string> nouns;
  for (const auto& list : lists) {
    nouns.push_back(list->format.option.preview_noun);
  }
  return nouns;
}

std::vector<const AreaList*> written_area_lists(const AreaLists& lists,
                                                const Writer& writer) {
  std::vector<const AreaList*> written;
  for (const auto& list : lists) {
    if (writer.replaced(list->output.file) || list->already) {
      written.push_back(list.get());
    }
  }
  return written;
}
