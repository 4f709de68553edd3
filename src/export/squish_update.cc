#include "export/squish_update.h"

#include <unordered_map>

#include "base/text.h"
#include "export/squish_match.h"

namespace {

using squish::Lists;
using squish::OldLine;
using squish::Queue;
using squish::ToolLine;

constexpr std::string_view kLineEnd = "\r\n";

bool same_path(std::string_view a, std::string_view b) {
  return equal_ignoring_case(squish::bare_path(a), squish::bare_path(b));
}

bool all_digits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// What an old word after the path is to the tool.
enum class WordKind {
  kOperators,   // an option or a node of the operator's: kept
  kStorage,     // -$, -f, -t<n>: the tool's, always dropped
  kSquishLimit  // -$m<n>, -$s<n>, -$d<n>: kept for a Squish area only
};

// An option starts with '-' or '/' and has something after it. "-t12" is kStorage and "-$m50"
// kSquishLimit, while "-t", "-$m" and "-$x9" lack the number or a known limit letter and stay
// kOperators.
WordKind word_kind(std::string_view word) {
  if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) {
    return WordKind::kOperators;
  }
  std::string_view option = word.substr(1);
  char first = lower_ascii(option[0]);
  if (option == "$" || option == "f" || option == "F" ||
      (first == 't' && all_digits(option.substr(1)))) {
    return WordKind::kStorage;
  }
  if (option[0] == '$' && option.size() > 2) {
    char limit = lower_ascii(option[1]);
    if ((limit == 'm' || limit == 's' || limit == 'd') &&
        all_digits(option.substr(2))) {
      return WordKind::kSquishLimit;
    }
  }
  return WordKind::kOperators;
}

// Lines come without their ends, so an old line that ended in LF alone is written with CR LF.
void append(std::string_view line, Lists* l) {
  l->result.bytes.append(line);
  l->result.bytes.append(kLineEnd);
}

SquishNote note(SquishNoteKind kind, const OldLine& line, size_t i) {
  SquishNote n;
  n.kind = kind;
  n.line = long(i) + 1;
  n.keyword = line.parts.keyword;
  if (line.parts.words.size() >= 2) {
    n.tag = std::string(line.parts.words[1]);
  }
  return n;
}

// The matched line's new words: the tool's, then the old ones it keeps.
std::vector<std::string_view> new_words(size_t i, Lists* l) {
  // Needs a matched line: `tool` is -1 otherwise and no index.
  const ToolLine& t = l->tool[size_t(l->old[i].tool)];
  const SquishArea& area = *t.area;
  const std::vector<std::string_view>& old = l->old[i].parts.words;
  std::vector<std::string_view> words = {kSquishKeywords[t.keyword], t.tag,
                                         area.path};
  if (area.squish) {
    words.push_back("-$");
  }
  // Words 0 to 2 are the keyword, tag and path, already set above. Old kStorage words vanish
  // without a note, since the area alone decides whether "-$" is there.
  for (size_t k = 3; k < old.size(); ++k) {
    WordKind kind = word_kind(old[k]);
    if (kind == WordKind::kOperators ||
        (kind == WordKind::kSquishLimit && area.squish)) {
      words.push_back(old[k]);
    } else if (kind == WordKind::kSquishLimit) {
      SquishNote n = note(SquishNoteKind::kWordDropped, l->old[i], i);
      n.word = std::string(old[k]);
      n.area = t.tag;
      l->result.notes.push_back(std::move(n));
    }
  }
  return words;
}

// Whether the old words already say what the new ones do.
bool says_the_same(const std::vector<std::string_view>& old,
                   const std::vector<std::string_view>& words) {
  // The counts are compared first: `words` has at least three, so `old` has words 0 to 2 by the
  // time they are read.
  if (old.size() != words.size() || !equal_ignoring_case(old[0], words[0]) ||
      !equal_ignoring_case(old[1], words[1]) || !same_path(old[2], words[2])) {
    return false;
  }
  for (size_t k = 3; k < old.size(); ++k) {
    // Later words must agree in case and place: an old "-x -$" becomes "-$ -x", which counts as an
    // update.
    if (old[k] != words[k]) {
      return false;
    }
  }
  return true;
}

void write_matched(size_t i, Lists* l) {
  const OldLine& line = l->old[i];
  std::vector<std::string_view> words = new_words(i, l);
  if (says_the_same(line.parts.words, words)) {
    // The old text goes out whole, so its spacing, letter case and comment survive.
    append(line.text, l);
    ++l->result.counts.already;
    return;
  }
  std::string text;
  for (std::string_view word : words) {
    text += text.empty() ? "" : " ";
    text += word;
  }
  if (!line.parts.comment.empty()) {
    text += line.parts.gap;
    text += line.parts.comment;
  } else if (words.size() == 3) {
    text += ' ';  // as a line without -$ has always ended
  }
  append(text, l);
  ++l->result.counts.updated;
  // The tool's own words are four with "-$" and three without; more means that old words were
  // kept. A Squish area with "-$ -x" after its path has five.
  size_t tool_words = l->tool[size_t(line.tool)].area->squish ? 4 : 3;
  if (words.size() > tool_words) {
    ++l->result.counts.updated_with_words_kept;
  }
}

// An old line of the keyword and tag of a matched line: the tosser takes
// the two as one area, with the last line's path.
SquishNote repeated(size_t i, const Lists& l) {
  const Queue& q = l.by_tag.at(l.old[i].key);
  SquishNote n = note(SquishNoteKind::kRepeated, l.old[i], i);
  n.other_line = q.first_matched + 1;
  // The last line of the key decides the path. If it is matched, it is written with its area's
  // path, so the note names that one and not the old line's.
  const OldLine& last = l.old[q.lines.back()];
  if (last.tool >= 0) {
    n.path = l.tool[size_t(last.tool)].area->path;
  } else if (last.parts.words.size() >= 3) {
    n.path = std::string(last.parts.words[2]);
  }
  return n;
}

void write_unmatched(size_t i, Lists* l) {
  const OldLine& line = l->old[i];
  int keyword = line.parts.keyword;
  std::string tag = line.key.empty() ? "" : upper_cased(line.parts.words[1]);
  auto written = l->written.find(tag);
  auto left_out = l->left_out.find(tag);
  if (line.key.empty()) {
    // an area line without a tag: nothing to match it by
  } else if (written != l->written.end() && written->second.keywords[keyword]) {
    if (keyword != kSquishLocal) {
      l->result.notes.push_back(repeated(i, *l));
    }
  } else if (written != l->written.end()) {
    SquishNote n = note(SquishNoteKind::kKindChanged, line, i);
    n.area = written->second.tag;
    for (int k = 0; k < kSquishKeywordCount; ++k) {
      n.keywords[k] = written->second.keywords[k];
    }
    l->result.notes.push_back(std::move(n));
  } else if (left_out != l->left_out.end()) {
    SquishNote n = note(SquishNoteKind::kCommentedOut, line, i);
    n.area = left_out->second.tag;
    n.left_out = left_out->second.why;
    l->result.notes.push_back(std::move(n));
    append("; " + std::string(line.text), l);
    ++l->result.counts.commented_out;
    return;
  }
  if (line.parts.words.size() < 3) {
    l->result.notes.push_back(note(SquishNoteKind::kNoTagOrPath, line, i));
  }
  append(line.text, l);
  ++l->result.counts.kept;
}

// The old area lines kept in the list (not commented out), by their path
// as the tosser takes it, upper-cased, each path's in their order.
using LinesByPath = std::unordered_map<std::string, std::vector<size_t>>;
LinesByPath kept_by_path(const std::vector<bool>& commented, const Lists& l) {
  LinesByPath by_path;
  for (size_t i = 0; i < l.old.size(); ++i) {
    const OldLine& line = l.old[i];
    if (line.parts.keyword >= 0 && line.parts.words.size() >= 3 &&
        !commented[i]) {
      by_path[upper_cased(squish::bare_path(line.parts.words[2]))].push_back(i);
    }
  }
  return by_path;
}

// The old area line, kept in the list, of another area than the added
// line `t` on the same path, if any: the tosser would keep the two areas
// in one message base.  A line of the area's own tag (kept while the area
// changed kind) is the same area.
long kept_on_path(const ToolLine& t, const LinesByPath& kept, const Lists& l) {
  auto on_path = kept.find(upper_cased(squish::bare_path(t.area->path)));
  if (on_path == kept.end()) {
    return -1;
  }
  for (size_t i : on_path->second) {
    const OldLine& line = l.old[i];
    if (equal_ignoring_case(line.parts.words[1], t.tag)) {
      continue;
    }
    if (line.tool < 0 || l.tool[size_t(line.tool)].area != t.area) {
      return long(i);
    }
  }
  return -1;
}

// Whether the line `t` would add is kept out by a BadArea or DupeArea
// line, or held by a file included; if so, its note.
bool kept_out(const ToolLine& t, Lists* l) {
  std::string tag = upper_cased(t.tag);
  std::string path = upper_cased(squish::bare_path(t.area->path));
  for (const squish::Barrier& b : l->barriers) {
    bool by_tag = b.tag == tag;
    if (by_tag || (!b.path.empty() && b.path == path)) {
      SquishNote n;
      n.kind = SquishNoteKind::kNotAdded;
      n.line = b.line;
      n.file = b.file;
      n.word = b.keyword;
      n.area = t.tag;
      n.path = t.area->path;
      n.by_path = !by_tag;
      l->result.notes.push_back(std::move(n));
      return true;
    }
  }
  auto held =
      l->held.find(t.area->tagged ? squish::key_of(t.keyword, t.tag)
                                  : squish::path_key(t.keyword, t.area->path));
  if (held == l->held.end()) {
    return false;
  }
  SquishNote n;
  n.kind = SquishNoteKind::kIncluded;
  n.line = held->second.include;
  n.other_line = held->second.line;
  n.file = held->second.file;
  n.keyword = t.keyword;
  n.area = t.tag;
  l->result.notes.push_back(std::move(n));
  return true;
}

// Whether `line` is an area line the tosser reads: the keywords', and its
// BadArea and DupeArea lines.
bool is_area_line(const OldLine& line) {
  return line.parts.keyword >= 0 || first_word_is(line.parts, "BadArea") ||
         first_word_is(line.parts, "DupeArea");
}

void write_lines(std::string_view tail, Lists* l) {
  // The old lines commented out, for the lines added on a kept one's path,
  // and where each old line's bytes end.
  std::vector<bool> commented(l->old.size(), false);
  size_t added_at = 0;
  bool any_area_line = false;
  for (size_t i = 0; i < l->old.size(); ++i) {
    if (l->old[i].tool >= 0) {
      write_matched(i, l);
    } else if (l->old[i].parts.keyword >= 0) {
      long before = l->result.counts.commented_out;
      write_unmatched(i, l);
      commented[i] = l->result.counts.commented_out != before;
    } else {
      append(l->old[i].text, l);
    }
    if (is_area_line(l->old[i])) {
      added_at = l->result.bytes.size();
      any_area_line = true;
    }
  }
  // The lines added follow the last area line, or the end.
  if (!any_area_line) {
    added_at = l->result.bytes.size();
  }
  std::string after = l->result.bytes.substr(added_at);
  l->result.bytes.resize(added_at);
  LinesByPath kept = kept_by_path(commented, *l);
  for (const ToolLine& t : l->tool) {
    if (t.old >= 0 || kept_out(t, l)) {
      continue;
    }
    if (long i = kept_on_path(t, kept, *l); i >= 0) {
      SquishNote n =
          note(SquishNoteKind::kAddedOnPath, l->old[size_t(i)], size_t(i));
      n.area = t.tag;
      n.path = t.area->path;
      l->result.notes.push_back(std::move(n));
    }
    append(squish_line(*t.area, t.keyword), l);
    ++l->result.counts.added;
  }
  l->result.bytes.append(after);
  l->result.bytes.append(tail);
}

}  // namespace

std::vector<SquishIncluded> squish_includes(std::string_view old) {
  std::vector<SquishIncluded> files;
  std::vector<OldLine> lines =
      squish::read_lines(old.substr(0, old.find('\x1a')));
  for (size_t i = 0; i < lines.size(); ++i) {
    const SquishLineParts& p = lines[i].parts;
    if (first_word_is(p, "Include") && p.words.size() >= 2) {
      SquishIncluded file;
      file.line = long(i) + 1;
      file.name = std::string(p.words[1]);
      files.push_back(std::move(file));
    }
  }
  return files;
}

SquishUpdate update_squish_list(std::optional<std::string_view> old,
                                const std::vector<SquishArea>& areas,
                                const std::vector<SquishIncluded>& included) {
  if (!old) {
    SquishUpdate result;
    for (const SquishArea& area : areas) {
      append_squish_area_lines(area, &result.bytes);
      for (int k = 0; k < kSquishKeywordCount; ++k) {
        result.counts.added +=
            area.keywords[k] && area.left_out == SquishLeftOut::kNo;
      }
    }
    return result;
  }
  // The tosser reads no further than a Ctrl-Z.  One that only closes the
  // file goes; what follows one that does not is kept after the new lines.
  size_t stop = old->find('\x1a');
  std::string_view head = old->substr(0, stop);
  std::string_view tail;
  if (stop != std::string_view::npos &&
      old->find_first_not_of("\x1a\r\n \t", stop) != std::string_view::npos) {
    tail = old->substr(stop);
  }
  Lists lists;
  lists.old = squish::read_lines(head);
  squish::take_barriers(lists.old, "", &lists);
  for (const SquishIncluded& file : included) {
    if (!file.bytes) {
      SquishNote n;
      n.kind = SquishNoteKind::kNotIncluded;
      n.line = file.line;
      n.file = file.name;
      lists.result.notes.push_back(std::move(n));
    }
    squish::take_included(file, &lists);
  }
  squish::take_areas(areas, &lists);
  squish::match_by_tag(&lists);
  squish::match_by_path(&lists);
  squish::note_what_is_written(&lists);
  write_lines(tail, &lists);
  SquishUpdate result = std::move(lists.result);
  if (!tail.empty()) {
    SquishNote n;
    n.kind = SquishNoteKind::kAfterCtrlZ;
    n.line = 1;
    for (char c : head) {
      n.line += c == '\n';
    }
    result.notes.push_back(std::move(n));
  }
  return result;
}
