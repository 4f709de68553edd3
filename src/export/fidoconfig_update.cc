// The fidoconfig file made from the records: a new one, or the old one's
// lines matched to the areas by tag and brought up to date in place.
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "export/fidoconfig.h"

namespace {

// An area the file gets a line for.
struct ToolArea {
  const FidoArea* area;
  std::string key;   // the tag, upper-cased
  std::string path;  // as written, not yet escaped
  long old = -1;     // the old line it matched
};

// An included file's area, by key.
struct Included {
  std::string name;  // the included file, as its line names it
  long line = 0;     // its line there
};

struct Making {
  const FidoSetup* setup;
  std::vector<ToolArea> tool;
  std::unordered_map<std::string, size_t> tool_by_key;
  std::unordered_map<std::string, const FidoArea*> left_out;  // by key
  std::unordered_set<std::string> keys;  // every area's, upper-cased
  std::vector<FidoLine> old;
  std::vector<long> old_tool;  // by old line: the tool's area, or -1
  std::unordered_map<std::string, Included> included;
  std::string line_end = "\n";
  FidoUpdate result;
};

bool holds_blank_or_quote(std::string_view text) {
  for (char c : text) {
    if (uint8_t(c) <= 0x20 || c == '"' || c == '\'') {
      return true;
    }
  }
  return false;
}

// An old line's word as the tossers read it, its escapes undone.
std::string unescaped(std::string_view word, char comment) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '[' && i + 2 < word.size() && word[i + 2] == ']' &&
        (word[i + 1] == '[' || word[i + 1] == '`' || word[i + 1] == comment)) {
      out += word[i + 1];
      i += 2;
    } else {
      out += word[i];
    }
  }
  return out;
}

std::string key_of_line(const FidoLine& line) {
  return upper_cased(unescaped(line.words[1], line.comment_char));
}

bool same_path(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == '/') {
    a.remove_suffix(1);
  }
  while (!b.empty() && b.back() == '/') {
    b.remove_suffix(1);
  }
  return equal_ignoring_case(a, b);
}

FidoNote area_note(FidoNoteKind kind, const FidoArea& area) {
  FidoNote n;
  n.kind = kind;
  n.tag = area.tag;
  n.numbers = {area.number};
  n.path = area.path;
  return n;
}

FidoNote line_note(FidoNoteKind kind, const FidoLine& line, size_t i) {
  FidoNote n;
  n.kind = kind;
  n.line = long(i) + 1;
  n.keyword = line.keyword;
  if (line.words.size() >= 2) {
    n.word = std::string(line.words[1]);
  }
  return n;
}

// The areas that get a line, and the notes of those that do not.
void take_areas(const std::vector<FidoArea>& areas, Making* m) {
  std::vector<std::string> shared_keys;  // in the order of their first area
  std::unordered_map<std::string, FidoNote> shared;
  for (const FidoArea& area : areas) {
    std::string key = upper_cased(area.tag);
    m->keys.insert(key);
    if (area.left_out != FidoLeftOut::kNo) {
      m->left_out.emplace(key, &area);
      continue;
    }
    if (m->tool_by_key.count(key) != 0) {
      auto it = shared.find(key);
      if (it == shared.end()) {
        const FidoArea& first = *m->tool[m->tool_by_key[key]].area;
        it = shared.emplace(key, area_note(FidoNoteKind::kSharedTag, first))
                 .first;
        shared_keys.push_back(key);
      }
      it->second.numbers.push_back(area.number);
      continue;
    }
    if (holds_blank_or_quote(area.tag)) {
      m->result.notes.push_back(area_note(FidoNoteKind::kBadTag, area));
      continue;
    }
    FidoPath path = fido_path(area, *m->setup);
    if (path.shape != FidoPathShape::kWritten) {
      FidoNoteKind kind = path.shape == FidoPathShape::kDriveRelative
                              ? FidoNoteKind::kDriveRelative
                          : path.shape == FidoPathShape::kNetworkName
                              ? FidoNoteKind::kNetworkName
                              : FidoNoteKind::kRootWithoutDrive;
      // A path on a drive no --drive maps is refused before the files are
      // made; should one come here, it gets no line either.
      if (path.shape != FidoPathShape::kUnmapped) {
        m->result.notes.push_back(area_note(kind, area));
      }
      continue;
    }
    if (holds_blank_or_quote(path.path)) {
      FidoNote n = area_note(FidoNoteKind::kBadPath, area);
      n.text = path.path;
      m->result.notes.push_back(std::move(n));
      continue;
    }
    if (area.both_kinds) {
      m->result.notes.push_back(area_note(FidoNoteKind::kBothKinds, area));
    }
    bool controls = false;
    fido_escaped(area.description, '#', false, &controls);
    if (controls) {
      FidoNote n = area_note(FidoNoteKind::kControls, area);
      n.text = "description";
      m->result.notes.push_back(std::move(n));
    }
    if (!path.other_case.empty()) {
      FidoNote n = area_note(FidoNoteKind::kOtherCase, area);
      n.path = path.path;
      n.text = path.other_case;
      m->result.notes.push_back(std::move(n));
    }
    m->tool_by_key.emplace(key, m->tool.size());
    m->tool.push_back(ToolArea{&area, key, path.path});
  }
  for (const std::string& key : shared_keys) {
    m->result.notes.push_back(shared[key]);
  }
}

// The areas of the included files named in `lines`, and of the files they
// include in turn; `seen` holds the files read, so that none is read twice.
void read_includes(const std::vector<FidoLine>& lines, bool notes,
                   std::unordered_set<std::string>* seen, int depth,
                   Making* m) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const FidoLine& line = lines[i];
    if (line.words.size() < 2 ||
        !equal_ignoring_case(line.words[0], "include") ||
        !m->setup->disk.include || depth > 8) {
      continue;
    }
    std::string name(line.words[1]);
    if (!seen->insert(name).second) {
      continue;
    }
    std::optional<std::string> bytes = m->setup->disk.include(name);
    if (!bytes) {
      if (notes) {
        FidoNote n = line_note(FidoNoteKind::kIncludeUnread, line, i);
        n.path = name;
        m->result.notes.push_back(std::move(n));
      }
      continue;
    }
    std::vector<FidoLine> inner = read_fido_lines(*bytes);
    for (size_t k = 0; k < inner.size(); ++k) {
      if (inner[k].keyword >= 0 && inner[k].words.size() >= 2) {
        m->included.emplace(key_of_line(inner[k]), Included{name, long(k) + 1});
      }
    }
    read_includes(inner, false, seen, depth + 1, m);
  }
}

void match(Making* m) {
  m->old_tool.assign(m->old.size(), -1);
  std::unordered_set<std::string> matched;
  for (size_t i = 0; i < m->old.size(); ++i) {
    const FidoLine& line = m->old[i];
    if (line.keyword < 0 || line.words.size() < 2) {
      continue;
    }
    std::string key = key_of_line(line);
    auto it = m->tool_by_key.find(key);
    if (it != m->tool_by_key.end() && matched.insert(key).second) {
      m->old_tool[i] = long(it->second);
      m->tool[it->second].old = long(i);
    }
  }
  // An area without a tag of its own takes an old line of its kind and path
  // whose tag is no area's: "NetmailArea NetMail /srv/lora/d/MSG/NET/" keeps
  // its name.
  for (size_t t = 0; t < m->tool.size(); ++t) {
    ToolArea& tool = m->tool[t];
    if (tool.old >= 0 || tool.area->tagged) {
      continue;
    }
    for (size_t i = 0; i < m->old.size(); ++i) {
      const FidoLine& line = m->old[i];
      if (m->old_tool[i] < 0 && line.keyword == tool.area->keyword &&
          line.words.size() >= 3 && m->keys.count(key_of_line(line)) == 0 &&
          same_path(unescaped(line.words[2], line.comment_char), tool.path)) {
        m->old_tool[i] = long(t);
        tool.old = long(i);
        break;
      }
    }
  }
}

// The tool's options of a line, in their order: -b, -p, -$m, -d.
constexpr int kOwnedCount = 4;
const char* const kOwned[kOwnedCount] = {"-b", "-p", "-$m", "-d"};

int owned_option(std::string_view word) {
  for (int k = 0; k < kOwnedCount; ++k) {
    if (equal_ignoring_case(word, kOwned[k])) {
      return k;
    }
  }
  return -1;
}

std::string owned_value(const ToolArea& t, int k, char comment) {
  const FidoArea& a = *t.area;
  bool controls = false;
  switch (k) {
    case 0:
      return a.squish ? "Squish" : "Msg";
    case 1:
      return std::to_string(a.max_age);
    case 2:
      return std::to_string(a.max_messages);
    default:
      return "\"" + fido_escaped(a.description, comment, false, &controls) +
             "\"";
  }
}

std::string new_line(const ToolArea& t, char comment) {
  bool controls = false;
  std::string line = std::string(kFidoKeywords[t.area->keyword]) + " " +
                     fido_escaped(t.area->tag, comment, true, &controls) + " " +
                     fido_escaped(t.path, comment, true, &controls);
  for (int k = 0; k < kOwnedCount; ++k) {
    line += std::string(" ") + kOwned[k] + " " + owned_value(t, k, comment);
  }
  return line;
}

void append(std::string_view text, std::string_view end, Making* m) {
  m->result.bytes.append(text);
  m->result.bytes.append(end);
}

// The end the tool gives a line: the file's, or CR LF for a text that ends
// in a CR, which the tossers would otherwise take as the line's end.
std::string_view end_for(std::string_view text, const Making& m) {
  return !text.empty() && text.back() == '\r' ? "\r\n"
                                              : std::string_view(m.line_end);
}

// Whether the old words already say what the new ones do: the keyword
// and the tool's option names in either case, -b's value too.
bool says_the_same(const std::vector<std::string_view>& old,
                   const std::vector<std::string>& words) {
  if (old.size() != words.size()) {
    return false;
  }
  for (size_t k = 0; k < old.size(); ++k) {
    bool either_case = k == 0 || owned_option(words[k]) >= 0 ||
                       (k > 3 && equal_ignoring_case(words[k - 1], "-b"));
    if (either_case ? !equal_ignoring_case(old[k], words[k])
                    : old[k] != words[k]) {
      return false;
    }
  }
  return true;
}

void write_matched(size_t i, std::string_view end, Making* m) {
  const FidoLine& line = m->old[i];
  const ToolArea& t = m->tool[size_t(m->old_tool[i])];
  char cc = line.comment_char;
  bool controls = false;
  std::vector<std::string> words = {kFidoKeywords[t.area->keyword],
                                    std::string(line.words[1]),
                                    fido_escaped(t.path, cc, true, &controls)};
  bool written[kOwnedCount] = {false, false, false, false};
  size_t kept = 0;
  for (size_t k = 3; k < line.words.size(); ++k) {
    int owned = owned_option(line.words[k]);
    if (owned < 0) {
      words.emplace_back(line.words[k]);
      ++kept;
      continue;
    }
    // The option and its value, in place of the first copy; a second copy
    // goes.
    if (!written[owned]) {
      words.emplace_back(kOwned[owned]);
      words.push_back(owned_value(t, owned, cc));
      written[owned] = true;
    }
    k += k + 1 < line.words.size() ? 1 : 0;
  }
  for (int k = 0; k < kOwnedCount; ++k) {
    if (!written[k]) {
      words.emplace_back(kOwned[k]);
      words.push_back(owned_value(t, k, cc));
    }
  }
  if (says_the_same(line.words, words)) {
    append(line.text, end, m);
    ++m->result.counts.already;
    return;
  }
  std::string text;
  for (const std::string& word : words) {
    text += text.empty() ? "" : " ";
    text += word;
  }
  if (!line.comment.empty()) {
    text += line.gap;
    text += line.comment;
  }
  append(text, end_for(text, *m), m);
  ++m->result.counts.updated;
  if (kept > 0) {
    ++m->result.counts.updated_with_words_kept;
  }
}

bool is_passthrough(const FidoLine& line) {
  return line.words.size() >= 3 &&
         equal_ignoring_case(line.words[2], "Passthrough");
}

bool is_continued(const FidoLine& line) {
  return !line.words.empty() && line.words.back() == "\\";
}

// A word that opens a quote and never closes it runs to the line's end: a
// word written after it would be read into it.
bool has_open_quote(const FidoLine& line) {
  for (std::string_view word : line.words) {
    if (word[0] == '"' && word.find('"', 1) == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

void write_old_line(size_t i, Making* m) {
  const FidoLine& line = m->old[i];
  // A line kept ends as it did; the last one, when lines follow it, gets
  // the file's line end.
  std::string_view end = line.end.empty() && i + 1 < m->old.size()
                             ? end_for(line.text, *m)
                             : line.end;
  if (line.keyword < 0 || line.words.size() < 2) {
    append(line.text, end, m);
    return;
  }
  std::string key = key_of_line(line);
  if (m->old_tool[i] >= 0 && is_passthrough(line)) {
    FidoNote n = line_note(FidoNoteKind::kPassthrough, line, i);
    n.tag = m->tool[size_t(m->old_tool[i])].area->tag;
    n.path = m->tool[size_t(m->old_tool[i])].area->path;
    m->result.notes.push_back(std::move(n));
  } else if (m->old_tool[i] >= 0 && is_continued(line)) {
    m->result.notes.push_back(line_note(FidoNoteKind::kContinued, line, i));
  } else if (m->old_tool[i] >= 0 && has_open_quote(line)) {
    m->result.notes.push_back(line_note(FidoNoteKind::kOpenQuote, line, i));
  } else if (m->old_tool[i] >= 0) {
    write_matched(i, end, m);
    return;
  } else if (m->tool_by_key.count(key) != 0 &&
             m->tool[m->tool_by_key[key]].old >= 0) {
    FidoNote n = line_note(FidoNoteKind::kRepeated, line, i);
    n.other_line = m->tool[m->tool_by_key[key]].old + 1;
    m->result.notes.push_back(std::move(n));
  } else if (m->tool_by_key.count(key) == 0 && m->left_out.count(key) != 0) {
    const FidoArea& area = *m->left_out[key];
    FidoNote n = line_note(FidoNoteKind::kCommentedOut, line, i);
    n.tag = area.tag;
    n.left_out = area.left_out;
    m->result.notes.push_back(std::move(n));
    append(std::string(1, line.comment_char) + " " + std::string(line.text),
           end_for(line.text, *m), m);
    ++m->result.counts.commented_out;
    return;
  }
  append(line.text, end, m);
  ++m->result.counts.kept;
}

}  // namespace

FidoUpdate make_fidoconfig(std::optional<std::string_view> old,
                           const std::vector<FidoArea>& areas,
                           const FidoSetup& setup) {
  Making m;
  m.setup = &setup;
  take_areas(areas, &m);
  char comment = '#';
  if (old) {
    m.old = read_fido_lines(*old);
    if (!m.old.empty() && !m.old[0].end.empty()) {
      m.line_end = std::string(m.old[0].end);
    }
    std::unordered_set<std::string> seen;
    read_includes(m.old, true, &seen, 0, &m);
    match(&m);
    for (size_t i = 0; i < m.old.size(); ++i) {
      write_old_line(i, &m);
    }
    if (!m.old.empty()) {
      comment = m.old.back().comment_after;
    }
  }
  bool needs_end = !m.old.empty() && m.old.back().end.empty() &&
                   !m.result.bytes.empty() && m.result.bytes.back() != '\n';
  for (const ToolArea& t : m.tool) {
    if (t.old >= 0) {
      continue;
    }
    auto in = m.included.find(t.key);
    if (in != m.included.end()) {
      FidoNote n = area_note(FidoNoteKind::kInInclude, *t.area);
      n.path = in->second.name;
      n.other_line = in->second.line;
      m.result.notes.push_back(std::move(n));
      continue;
    }
    if (needs_end) {
      m.result.bytes += end_for(m.old.back().text, m);
      needs_end = false;
    }
    append(new_line(t, comment), m.line_end, &m);
    ++m.result.counts.added;
  }
  return std::move(m.result);
}
