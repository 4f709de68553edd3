// The notes of an update of a Squish list as the operator reads them, and
// the tags that two areas' lines carry.  Texts from the files go through
// the caller's ShowText, since only the room that prints knows the
// console's characters.
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "export/squish_update.h"

namespace {

// "an EchoArea line", "a LocalArea line and a NetArea line".
std::string keyword_lines(const bool* keywords) {
  std::string text;
  for (int k = 0; k < kSquishKeywordCount; ++k) {
    if (keywords[k]) {
      // The separator is chosen before the article, so the first keyword set gets none and each
      // later one gets " and ". With no flag set the result is empty.
      text += text.empty() ? "" : " and ";
      text += k == kSquishEcho ? "an " : "a ";
      text += kSquishKeywords[k];
      text += " line";
    }
  }
  return text;
}

}  // namespace

// Most kinds continue `text`, which opens with the list's name and the old line's number.
// kAddedOnPath builds its own opening, and so does kNotAdded when `file` is set, because there the
// number does not belong to the subject or to the list.
std::string squish_note_text(const SquishNote& n, std::string_view list_name,
                             ShowText show) {
  std::string text =
      std::string(list_name) + " line " + std::to_string(n.line) + ": ";
  std::string line;
  // A note's keyword stays -1 when no area line stands behind it, as for kNotAdded or kAfterCtrlZ,
  // and must not index kSquishKeywords. The kinds below that use `line` or the keyword itself rely
  // on update_squish_list having set it.
  if (n.keyword >= 0) {
    line = std::string(kSquishKeywords[n.keyword]) + " " + show(n.tag);
  }
  switch (n.kind) {
    case SquishNoteKind::kWordDropped:
      return text + show(n.word) + " dropped: " + show(n.area) +
             " is stored as *.MSG.";
    case SquishNoteKind::kCommentedOut:
      return text + line + " is commented out: area " + show(n.area) +
             (n.left_out == SquishLeftOut::kNoPath
                  ? " has no message base path."
                  : " is left out of the Squish list.");
    case SquishNoteKind::kKindChanged:
      text += line + " is kept as it was; area " + show(n.area) +
              " now gives " + keyword_lines(n.keywords);
      // A kept LocalArea line has no effect on the tosser, so the sentence stops here. For a kept
      // EchoArea line of LORA whose area now gives a NetArea line, it goes on to say that LORA is
      // still taken as an echo area.
      if (n.keyword == kSquishLocal) {
        return text + ".";  // the tosser reads no LocalArea lines
      }
      return text + ", and the tosser still takes " + show(n.tag) +
             (n.keyword == kSquishEcho ? " as an echo area"
                                       : " as a netmail area") +
             " until that line goes.";
    case SquishNoteKind::kRepeated:
      return text + line +
             " is kept as it was; the tosser reads it with line " +
             std::to_string(n.other_line) + " as one area stored in " +
             show(n.path) + " (the last line's path).";
    case SquishNoteKind::kNoTagOrPath:
      return text + kSquishKeywords[n.keyword] +
             " without a tag and a path; the tosser refuses it.";
    // The line number here is that of the old line already on the path, and `tag` is that line's
    // tag. `area` and `path` belong to the added line, which has no number to give.
    case SquishNoteKind::kAddedOnPath:
      return std::string(list_name) + ": " + show(n.area) + " (" +
             show(n.path) + ") is added on the path of line " +
             std::to_string(n.line) + " (" + show(n.tag) +
             "); the tosser would keep two areas in one base.";
    // An empty `file` means the BadArea or DupeArea line is in the list itself. When both tag and
    // path are the same, kept_out leaves `by_path` false, so the note names the tag.
    case SquishNoteKind::kNotAdded:
      // The line is in the list, or in a file it includes.
      return (n.file.empty()
                  ? text
                  : show(n.file) + " line " + std::to_string(n.line) + ": ") +
             "area " + show(n.area) + " (" + show(n.path) +
             ") is not added: its " + (n.by_path ? "path" : "tag") +
             " is the " + n.word + "'s.";
    // Two line numbers are at work: `line` is the Include line in the list, `other_line` the
    // area's line inside the included file.
    case SquishNoteKind::kIncluded:
      return text + show(n.area) + " is in " + show(n.file) + " (line " +
             std::to_string(n.other_line) + "); its " +
             kSquishKeywords[n.keyword] + " line is not added again.";
    case SquishNoteKind::kNotIncluded:
      return text + show(n.file) +
             " cannot be read; an area it holds may be added again.";
    case SquishNoteKind::kAfterCtrlZ:
      return text +
             "the tosser reads no further than the Ctrl-Z on this line; what "
             "follows it is kept as it was, and the lines added go before it.";
  }
  // Each kind returns from its own case, so this is reached only by a value without one. A new
  // SquishNoteKind needs a case above, or its note ends after the line number.
  return text;
}

std::vector<SquishSharedTag> squish_shared_tags(
    const std::vector<SquishArea>& areas) {
  // Areas are first grouped by keyword and tag, then the groups with two or more areas are
  // reported. The map has no order of its own, so `keys` keeps the one the result must follow.
  std::unordered_map<std::string, std::vector<size_t>> by_key;
  std::vector<std::string> keys;  // in the order of their first area
  for (size_t i = 0; i < areas.size(); ++i) {
    const SquishArea& area = areas[i];
    if (area.left_out != SquishLeftOut::kNo || !area.tagged) {
      continue;
    }
    for (int k : {kSquishEcho, kSquishNet}) {
      if (area.keywords[k]) {
        // The leading digit keeps the keywords apart: LORA on one area's EchoArea line and
        // another's NetArea line makes two keys with one area each, which is not a shared tag.
        // Upper-casing makes Lora and LORA one key.
        std::string key = char('0' + k) + upper_cased(area.tag);
        std::vector<size_t>& carriers = by_key[key];
        // An empty vector means that the lookup has just created the key, so each key is listed
        // once.
        if (carriers.empty()) {
          keys.push_back(key);
        }
        carriers.push_back(i);
      }
    }
  }
  std::vector<SquishSharedTag> shared;
  std::unordered_set<std::string> said;  // a tag and its areas, once
  for (const std::string& key : keys) {
    const std::vector<size_t>& carriers = by_key[key];
    if (carriers.size() < 2) {
      continue;
    }
    SquishSharedTag s;
    s.tag = areas[carriers[0]].tag;
    for (size_t i : carriers) {
      s.numbers.push_back(areas[i].number);
    }
    s.path = areas[carriers.back()].path;
    // Areas 1 and 3 that both carry LORA under EchoArea and NetArea fill two keys with the same
    // tag and numbers, and only the first is reported. If the NetArea key also held area 5, the
    // numbers would differ and both would be.
    if (said.insert(upper_cased(s.tag) + "\n" + listed(s.numbers)).second) {
      shared.push_back(std::move(s));
    }
  }
  return shared;
}

// Needs at least one number, since it names the first; squish_shared_tags gives two or more.
std::string squish_shared_tag_text(const SquishSharedTag& s, ShowText show) {
  return "Tag " + show(s.tag) + " is carried by areas " + listed(s.numbers) +
         ": -a changes area " + s.numbers[0] +
         " only; the tosser reads their lines as one area stored in " +
         show(s.path) + " (the last line's path).";
}
