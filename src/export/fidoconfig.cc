// The fidoconfig file's words: the drives given, what a record gives, the
// texts made safe, and the lines of an existing file as the tossers read
// them.
#include "export/fidoconfig.h"

#include "base/text.h"
#include "record/coding.h"

// The order must follow kFidoEcho, kFidoNetmail and kFidoLocal: keyword_of() returns a position in
// this table, and describe_fidoconfig() counts by it.
const char* const kFidoKeywords[kFidoKeywordCount] = {"EchoArea", "NetmailArea",
                                                      "LocalArea"};

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether `folder` is absolute: "/srv/lora", or on Windows "C:/fido".
bool is_absolute(std::string_view folder) {
  if (!folder.empty() && (folder[0] == '/' || folder[0] == '\\')) {
    return true;
  }
  // Three characters are needed, so "C:" and "C:fido", which depend on the drive's current folder,
  // are not absolute.
  return folder.size() >= 3 && is_letter(folder[0]) && folder[1] == ':' &&
         (folder[2] == '/' || folder[2] == '\\');
}

// The words of `text`, split at blanks and tabs; a word that begins with
// '"' runs to the next '"' and on to the next blank.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    if (is_blank(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    if (text[at] == '"') {
      size_t close = text.find('"', at + 1);
      // A quote that is never closed takes the rest of the text as one word. The quotes stay part
      // of the word.
      end = close == std::string_view::npos ? text.size() : close + 1;
    }
    while (end < text.size() && !is_blank(text[end])) {
      ++end;
    }
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Where the comment of `text` begins; npos when it has none.
size_t comment_at(std::string_view text, char comment) {
  size_t first = text.find_first_not_of(" \t");
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != comment) {
      continue;
    }
    // With '#', "#EchoArea" is a comment from its start and "-g x # note" from the '#', but
    // "LORA#1" and "x #1" hold none.
    if (i == first || (i > 0 && is_blank(text[i - 1]) &&
                       (i + 1 == text.size() || is_blank(text[i + 1])))) {
      return i;
    }
  }
  return std::string_view::npos;
}

int keyword_of(std::string_view word) {
  for (int k = 0; k < kFidoKeywordCount; ++k) {
    if (equal_ignoring_case(word, kFidoKeywords[k])) {
      return k;
    }
  }
  return -1;
}

// A word only a Squish list's area line holds: -$ and its joined limits
// (fidoconfig's -$m takes its value as the next word), -p joined to an
// address, -0 and -f.
bool is_squish_option(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') {
    return false;
  }
  if (word[1] == '$') {
    return !equal_ignoring_case(word, "-$m");
  }
  if (lower_ascii(word[1]) == 'p') {
    // A bare "-p" is not enough, since fidoconfig writes it too, with its days as the next word.
    return word.size() > 2 && word[2] >= '0' && word[2] <= '9';
  }
  return word == "-0" || equal_ignoring_case(word, "-f");
}

}  // namespace

std::string add_fido_drive(std::string_view value,
                           std::vector<FidoDrive>* drives) {
  std::string shown_value(value);
  size_t equals = value.find('=');
  std::string_view letter = value.substr(0, equals);
  // "d:=/srv" gives "d:" here, which is cut to "d". Without a '=' the whole value lands in
  // `letter`, and the next test refuses it.
  if (letter.size() == 2 && letter[1] == ':') {
    letter.remove_suffix(1);
  }
  if (equals == std::string_view::npos || letter.size() != 1 ||
      !is_letter(letter[0]) || equals + 1 == value.size()) {
    return "Drive (--drive) takes a drive letter and a folder, as in "
           "--drive D=/srv/lora/d (not " +
           shown_value + ").";
  }
  // With '/' between its names, as fidoconfig's paths have them.
  std::string folder(value.substr(equals + 1));
  // Done before the folder is compared with an earlier one, so D=\srv and D=/srv count as the same
  // mapping.
  for (char& c : folder) {
    c = c == '\\' ? '/' : c;
  }
  // "/srv/lora//" becomes "/srv/lora". The root "/" and a drive's root "C:/" keep their slash, as
  // "C:" alone would fail the absolute test below.
  while (folder.size() > 1 && folder.back() == '/' &&
         !(folder.size() == 3 && folder[1] == ':')) {
    folder.pop_back();
  }
  FidoDrive drive{upper_ascii(letter[0]), folder};
  if (!is_absolute(folder)) {
    return "Drive (--drive) " + std::string(1, drive.letter) +
           ": must be mapped to an absolute folder, not " + folder + ".";
  }
  for (const FidoDrive& d : *drives) {
    if (d.letter == drive.letter && d.folder != drive.folder) {
      return "Drive (--drive) " + std::string(1, drive.letter) +
             ": is given twice: " + d.folder + " and " + drive.folder + ".";
    }
    // The same letter with the same folder is accepted but not added again, so `drives` gains no
    // second entry for a letter.
    if (d.letter == drive.letter) {
      return "";
    }
  }
  drives->push_back(drive);
  return "";
}

FidoArea fido_area(const uint8_t* r) {
  FidoArea area;
  area.number = signed_text(r, kAreaNumber);
  area.tag = std::string(decode_text(r, kTag));
  area.tagged = !area.tag.empty();
  if (!area.tagged) {
    area.tag = "Area_" + area.number;
  }
  uint8_t kind = decode_u8(r, kAreaAttributes);
  // The echomail bit is tested first, so a record with both bits becomes an EchoArea, and
  // `both_kinds` keeps the fact for a note. With neither bit the area is local.
  area.keyword = (kind & kAreaEchomail)  ? kFidoEcho
                 : (kind & kAreaNetmail) ? kFidoNetmail
                                         : kFidoLocal;
  area.both_kinds = (kind & kAreaEchomail) && (kind & kAreaNetmail);
  area.squish = kind & kAreaSquish;
  area.path = std::string(decode_text(r, kBasePath));
  area.description = std::string(decode_text(r, kDescription));
  area.max_age = decode_u16(r, kMaxAge);
  area.max_messages = decode_u16(r, kMaxMessages);
  area.left_out = area_left_out(r);
  return area;
}

// Each byte is read once and its replacement goes straight to `out`, so the brackets added here
// are never escaped again. With '#', the text a  "b" #c becomes a 'b' [#]c.
std::string fido_escaped(std::string_view text, char comment, bool after_blank,
                         bool* controls) {
  std::string out;
  bool blank_before = after_blank;
  for (char c : text) {
    // The cast matters where char is signed: code page bytes from 0x80 up would be negative there
    // and be taken for control characters.
    if (uint8_t(c) < 0x20) {
      *controls = true;
      c = ' ';
    }
    if (c == ' ') {
      // Leading blanks write nothing but still set `blank_before`, so a comment character right
      // after them is bracketed even when `after_blank` is false.
      if (!blank_before && !out.empty()) {
        out += ' ';
      }
      blank_before = true;
      continue;
    }
    if (c == '"') {
      out += '\'';
    } else if (c == '[') {
      out += "[[]";
    } else if (c == '`') {
      out += "[`]";
    } else if (c == comment && blank_before) {
      out += '[';
      out += comment;
      out += ']';
    } else {
      out += c;
    }
    blank_before = false;
  }
  // Runs were already reduced to one blank, so at most one is left to remove at the end.
  if (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// The lines are views into `bytes`, which must outlive them. Each line's text and end together
// give back its bytes exactly, and a file that ends in LF yields no empty line after it.
std::vector<FidoLine> read_fido_lines(std::string_view bytes) {
  std::vector<FidoLine> lines;
  char comment = '#';
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    FidoLine line;
    if (end == std::string_view::npos) {
      line.text = bytes.substr(at);
      at = bytes.size();
    } else {
      line.text = bytes.substr(at, end - at);
      line.end = bytes.substr(end, 1);
      at = end + 1;
    }
    // A CR belongs to the line end only when an LF follows. On a last line without LF it stays in
    // the text.
    if (!line.text.empty() && line.text.back() == '\r' && !line.end.empty()) {
      line.text.remove_suffix(1);
      line.end = bytes.substr(end - 1, 2);
    }
    line.comment_char = comment;
    size_t hash = comment_at(line.text, comment);
    std::string_view words = line.text.substr(0, hash);
    if (hash != std::string_view::npos) {
      line.comment = line.text.substr(hash);
    }
    line.words = split_words(words);
    if (!line.words.empty()) {
      const std::string_view last = line.words.back();
      // The last word is itself a view into `words`, so the distance between their pointers is its
      // offset, and what follows it is the gap.
      line.gap = words.substr(size_t(last.data() - words.data()) + last.size());
      line.keyword = keyword_of(line.words[0]);
      if (equal_ignoring_case(line.words[0], "CommentChar")) {
        // Its character is taken as written, even the one in effect.
        std::vector<std::string_view> raw = split_words(line.text);
        // A CommentChar line without a second word changes nothing. Words from split_words() are
        // never empty, so the first character can be taken.
        if (raw.size() >= 2) {
          comment = raw[1][0];
        }
      }
    }
    // Set after the CommentChar test, so such a line keeps the old character in `comment_char` and
    // shows the new one only here.
    line.comment_after = comment;
    lines.push_back(line);
  }
  return lines;
}

long squish_shaped_line(std::string_view bytes) {
  std::vector<FidoLine> lines = read_fido_lines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    const FidoLine& line = lines[i];
    std::string_view text = line.text;
    size_t first = text.find_first_not_of(" \t");
    // After a "CommentChar ;" line, a ';' line is an ordinary fidoconfig comment and does not
    // count.
    if (first != std::string_view::npos && text[first] == ';' &&
        line.comment_char != ';') {
      return long(i) + 1;
    }
    // NetArea is not in kFidoKeywords, so its lines have keyword -1 and must be matched by name.
    bool area =
        line.keyword >= 0 ||
        (!line.words.empty() && equal_ignoring_case(line.words[0], "NetArea"));
    if (!area || line.words.size() < 3) {
      continue;
    }
    // A DOS path: with '\', or on a drive without the '/' that fidoconfig's
    // Windows paths have after it (C:/fido/lora).
    std::string_view path = line.words[2];
    // "D:", "D:MSG" and "D:\MSG" all count as DOS paths, while "C:/fido/lora" does not.
    if (path.find('\\') != std::string_view::npos ||
        (path.size() >= 2 && is_letter(path[0]) && path[1] == ':' &&
         (path.size() == 2 || path[2] != '/'))) {
      return long(i) + 1;
    }
    // Options start at the fourth word. A quoted description begins with '"', so a text such as
    // "-f" in quotes is not mistaken for one.
    for (size_t w = 3; w < line.words.size(); ++w) {
      if (is_squish_option(line.words[w])) {
        return long(i) + 1;
      }
    }
  }
  return 0;
}

bool is_unsafe_comment(char c) {
  return (c >= '0' && c <= '9') || c == 'E' || c == 'N' || c == 'L';
}

long unsafe_comment_line(std::string_view bytes) {
  std::vector<FidoLine> lines = read_fido_lines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    const FidoLine& line = lines[i];
    // Only the line that changes the character is reported. The starting '#' is not an unsafe one,
    // so the first unsafe character in effect always comes from such a change.
    if (line.comment_after != line.comment_char &&
        is_unsafe_comment(line.comment_after)) {
      return long(i) + 1;
    }
  }
  return 0;
}

std::string describe_fidoconfig(std::string_view bytes) {
  long counts[kFidoKeywordCount] = {0, 0, 0};
  for (const FidoLine& line : read_fido_lines(bytes)) {
    // Blank and commented-out lines have no words, so their keyword is -1 and they are not
    // counted.
    if (line.keyword >= 0) {
      ++counts[line.keyword];
    }
  }
  return std::to_string(counts[kFidoEcho]) + " EchoArea, " +
         std::to_string(counts[kFidoNetmail]) + " NetmailArea and " +
         std::to_string(counts[kFidoLocal]) + " LocalArea lines";
}
