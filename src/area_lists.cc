#include "area_lists.h"

#include <algorithm>

#include "platform/batches.h"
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
  output.wanted = true;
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

Problem make_area_lists(platform::Env& env, bool undo, ShowText show,
                        AreaLists& lists) {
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
    list->made = list->areas->make(old_bytes(*list), r.path, show);
    list->space = list->made.bytes.size();
    if (undo) {
      list->space = std::max<uint64_t>(
          list->space,
          list->areas_now->make(old_bytes(*list), r.path, show).bytes.size());
    }
  }
  return {};
}

Problem remake_area_lists(platform::ByteFile& config,
                          std::vector<uint8_t>& batch, const RunSettings& s,
                          ShowText show, AreaLists& lists) {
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
  for (auto& list : lists) {
    list->made = list->areas->make(old_bytes(*list), list->output.path, show);
  }
  return {};
}

Problem replace_area_lists(AreaLists& lists, Writer* writer) {
  for (auto& list : lists) {
    if (Problem p = writer->replace(&list->output.file, list->made.bytes)) {
      return Problem::error_writing(list->output.path, p.reason);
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
