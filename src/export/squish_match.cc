// Reading an old Squish list and matching its lines to the tool's.
#include "export/squish_match.h"

#include "base/text.h"

namespace squish {

// The digit in front keeps equal tags under different keywords apart: keyword 1 with "news" gives
// "1NEWS".
std::string key_of(int keyword, std::string_view text) {
  return char('0' + keyword) + upper_cased(text);
}

// A path as the tosser takes it: without one trailing slash.
std::string_view bare_path(std::string_view path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
    path.remove_suffix(1);
  }
  return path;
}

// Letters instead of digits let path keys share the `held` map with tag keys without clashing:
// keyword 1 with "c:\msg\" gives "bC:\MSG".
std::string path_key(int keyword, std::string_view path) {
  return char('a' + keyword) + upper_cased(bare_path(path));
}

void take_barriers(const std::vector<OldLine>& lines, const std::string& file,
                   Lists* l) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const SquishLineParts& p = lines[i].parts;
    for (const char* keyword : {"BadArea", "DupeArea"}) {
      if (first_word_is(p, keyword) && p.words.size() >= 2) {
        Barrier b;
        b.keyword = keyword;
        // A line of one word after the keyword is taken as either.
        b.tag = upper_cased(p.words[1]);
        b.path = upper_cased(bare_path(p.words[p.words.size() >= 3 ? 2 : 1]));
        b.file = file;
        b.line = long(i) + 1;
        l->barriers.push_back(std::move(b));
      }
    }
  }
}

void take_included(const SquishIncluded& file, Lists* l) {
  if (!file.bytes) {
    return;
  }
  std::string_view bytes(*file.bytes);
  // The list ends at its first Ctrl-Z; when there is none, npos makes substr take it all. The
  // lines are views into file.bytes, so whatever goes into `l` is copied.
  std::vector<OldLine> lines = read_lines(bytes.substr(0, bytes.find('\x1a')));
  take_barriers(lines, file.name, l);
  for (size_t i = 0; i < lines.size(); ++i) {
    const SquishLineParts& p = lines[i].parts;
    if (p.keyword < 0 || p.words.size() < 3) {
      continue;
    }
    Held held{file.name, file.line, long(i) + 1};
    // emplace keeps the entry already there, so a repeated tag or path stays with the first line
    // found.
    l->held.emplace(key_of(p.keyword, p.words[1]), held);
    l->held.emplace(path_key(p.keyword, p.words[2]), held);
  }
}

// The lines before `head`'s end, each without its line end.
std::vector<OldLine> read_lines(std::string_view head) {
  std::vector<OldLine> lines;
  for (size_t at = 0; at < head.size();) {
    size_t end = head.find('\n', at);
    if (end == std::string_view::npos) {
      end = head.size();
    }
    OldLine line;
    line.text = head.substr(at, end - at);
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.remove_suffix(1);
    }
    line.parts = split_squish_line(line.text);
    if (line.parts.keyword >= 0 && line.parts.words.size() >= 2) {
      line.key = key_of(line.parts.keyword, line.parts.words[1]);
    }
    lines.push_back(std::move(line));
    // Steps over the line feed. A final one adds no empty line, and a last line without one puts
    // `at` past the end, which stops the loop.
    at = end + 1;
  }
  return lines;
}

void take_areas(const std::vector<SquishArea>& areas, Lists* l) {
  for (const SquishArea& area : areas) {
    // Done before the left-out test, so that match_by_path also sees the tag of a left-out area as
    // belonging to an area.
    l->tags.insert(upper_cased(area.tag));
    if (area.left_out != SquishLeftOut::kNo) {
      l->left_out.emplace(upper_cased(area.tag),
                          LeftOut{area.left_out, area.tag});
      continue;
    }
    for (int k = 0; k < kSquishKeywordCount; ++k) {
      if (area.keywords[k]) {
        // Holds a pointer into `areas`, which must outlive `l` and not be resized.
        l->tool.push_back(ToolLine{&area, k, area.tag});
      }
    }
  }
}

namespace {

// Links the two lines both ways. The old line's key must already be in by_tag, so that the lookup
// inserts nothing and match_by_tag's iterator stays valid. The lowest index is kept because
// matches by path can come out of order.
void pair(size_t t, size_t i, Lists* l) {
  l->tool[t].old = long(i);
  l->old[i].tool = long(t);
  Queue& q = l->by_tag[l->old[i].key];
  if (q.first_matched < 0 || long(i) < q.first_matched) {
    q.first_matched = long(i);
  }
}

}  // namespace

void match_by_tag(Lists* l) {
  for (size_t i = 0; i < l->old.size(); ++i) {
    if (!l->old[i].key.empty()) {
      l->by_tag[l->old[i].key].lines.push_back(i);
    }
  }
  for (size_t t = 0; t < l->tool.size(); ++t) {
    auto it = l->by_tag.find(key_of(l->tool[t].keyword, l->tool[t].tag));
    if (it != l->by_tag.end() && it->second.next < it->second.lines.size()) {
      // Each old line is handed out once. With two old lines and three tool lines of one key, the
      // third keeps old at -1.
      pair(t, it->second.lines[it->second.next++], l);
    }
  }
}

// Runs after match_by_tag, since it takes only tool lines still unmatched.
void match_by_path(Lists* l) {
  std::unordered_map<std::string, Queue> by_path;
  for (size_t i = 0; i < l->old.size(); ++i) {
    const SquishLineParts& p = l->old[i].parts;
    if (p.keyword >= 0 && p.words.size() >= 3 &&
        l->tags.count(upper_cased(p.words[1])) == 0) {
      by_path[key_of(p.keyword, bare_path(p.words[2]))].lines.push_back(i);
    }
  }
  for (size_t t = 0; t < l->tool.size(); ++t) {
    ToolLine& line = l->tool[t];
    if (line.old >= 0 || line.area->tagged) {
      continue;
    }
    auto it = by_path.find(key_of(line.keyword, bare_path(line.area->path)));
    if (it == by_path.end()) {
      continue;
    }
    Queue& q = it->second;
    while (q.next < q.lines.size() && l->old[q.lines[q.next]].tool >= 0) {
      ++q.next;
    }
    if (q.next < q.lines.size()) {
      size_t i = q.lines[q.next++];
      // The record takes over the old line's tag, so an area listed under a name of its own is not
      // renamed to "Area_12". This must happen before note_what_is_written files the line by its
      // tag.
      line.tag = upper_cased(l->old[i].parts.words[1]);
      pair(t, i, l);
    }
  }
}

void note_what_is_written(Lists* l) {
  for (const ToolLine& t : l->tool) {
    Written& w = l->written[upper_cased(t.tag)];
    // The first line under a tag decides its spelling; later ones only add their keywords.
    if (w.tag.empty()) {
      w.tag = t.tag;
    }
    w.keywords[t.keyword] = true;
  }
}

}  // namespace squish
