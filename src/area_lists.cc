#include "area_lists.h"

#include <algorithm>

#include "platform/batches.h"
#include "platform/place.h"
#include "record/layout.h"
#include "writers.h"

namespace {

// An existing list's bytes, whole, into *old, each line checked against
// its format.
Problem read_old_list(platform::Env& env, const AreaList& list,
                      std::string* old) {
  const OutputFile& r = list.output;
  platform::ByteFile file(env);
  if (Problem p = file.open(r.place, false)) {
    return Problem::area_list_not_written(r.path, list.format.option.noun,
                                          p.reason);
  }
  constexpr size_t kPiece = 1 << 16;
  std::vector<char> buf(kPiece);
  uint64_t at = 0;
  for (;;) {
    size_t got;
    if (Problem p = file.read_some(at, buf.data(), kPiece, &got)) {
      return Problem::error_reading(r.path, p.reason);
    }
    if (got == 0) {
      break;
    }
    old->append(buf.data(), got);
    at += got;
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
      return Problem::not_area_list(r.path, number, list.format.option.option);
    }
    ++number;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return {};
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
  constexpr size_t kPiece = 1 << 16;
  constexpr uint64_t kMost = uint64_t(1) << 24;
  std::string bytes;
  std::vector<char> buf(kPiece);
  for (uint64_t at = 0; at < kMost;) {
    size_t got;
    if (file.read_some(at, buf.data(), kPiece, &got)) {
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    bytes.append(buf.data(), got);
    at += got;
  }
  return bytes;
}

// What the list's format reads of the files the list names: each read
// once, before the prompt, and kept for the run.
ReadListFile reader(platform::Env& env, AreaList& list) {
  return [&env, &list](const std::string& name) {
    auto at = list.named_files.find(name);
    if (at == list.named_files.end()) {
      at = list.named_files.emplace(name, read_named(env, list, name)).first;
    }
    return at->second;
  };
}

std::optional<std::string_view> old_bytes(const AreaList& list) {
  if (!list.old) {
    return std::nullopt;
  }
  return std::string_view(*list.old);
}

}  // namespace

AreaList::AreaList(platform::Env& env, const AreaListFormat& f,
                   const std::string& path,
                   const std::vector<FurtherValue>& further)
    : format(f), output(env), areas(f.take_areas(further)) {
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
                        ShowText show, AreaLists& lists) {
  for (auto& list : lists) {
    const OutputFile& r = list->output;
    if (!r.placed) {
      return Problem::area_list_not_written(r.path, list->format.option.noun,
                                            system_reason(r.missing));
    }
    platform::FileId id;
    if (platform::file_id(r.place, &id)) {
      list->old.emplace();
      if (Problem p = read_old_list(env, *list, &*list->old)) {
        return p;
      }
    }
    if (Problem p = list->areas->refusal()) {
      return p;
    }
    std::string name = show_name(r.path);
    ReadListFile read = reader(env, *list);
    list->made = list->areas->make(old_bytes(*list), name, show, read);
    list->space = list->made.bytes.size();
    if (undo) {
      list->space = std::max<uint64_t>(
          list->space, list->areas_now->make(old_bytes(*list), name, show, read)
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

Problem remake_area_lists(platform::ByteFile& config,
                          std::vector<uint8_t>& batch, const RunSettings& s,
                          ShowText show_name, ShowText show, AreaLists& lists) {
  for (auto& list : lists) {
    list->areas = list->format.take_areas(s.further_given);
  }
  platform::Batches batches(config, kRecordSize, batch);
  if (Problem p = batches.each([&lists](uint8_t* record) {
        take_areas(lists, record);
        return true;
      })) {
    return p;
  }
  // The files the lists name were read before the prompt.
  for (auto& list : lists) {
    list->made = list->areas->make(
        old_bytes(*list), show_name(list->output.path), show,
        [&list](const std::string& name) {
          auto at = list->named_files.find(name);
          return at == list->named_files.end() ? std::nullopt : at->second;
        });
  }
  return {};
}

Problem replace_area_lists(AreaLists& lists, Writer* writer) {
  for (auto& list : lists) {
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
    if (!r.file.replaced()) {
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
    if (writer.replaced(list->output.file)) {
      written.push_back(list.get());
    }
  }
  return written;
}
