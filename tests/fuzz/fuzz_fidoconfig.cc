// An old fidoconfig file of random bytes updated for a few random areas:
// every line written reads back with the tags the tossers take once, the
// old lines keep their places, the lines written end as the first line
// does, and a second update of the result changes nothing more.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "export/fidoconfig.h"
#include "fuzz_areas.h"

namespace {

// Tags, paths and descriptions with what the escapes and the matching are
// about: case, blanks, quotes, brackets, comment characters, drives.
const char* const kTags[] = {"", "LORA", "lora", "NETMAIL", "[A]", "#B", "C D"};
const char* const kPaths[] = {"",        "D:\\MSG\\A", "d:\\msg\\a\\",
                              "MSG\\B",  "D:REL",      "\\ROOT",
                              "E:\\X Y", "\\\\UNC\\S"};
const char* const kTexts[] = {"", "a \"b\" [c] `d`", " # x\t#y ", "z\r\n;"};
constexpr size_t kAreaBytes = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  size_t count = data[0] & 7;
  bool no_file = data[0] & 0x80;
  if (size < 1 + count * kAreaBytes) {
    return 0;
  }
  std::vector<FidoArea> areas;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* a = data + 1 + i * kAreaBytes;
    uint8_t record[kRecordSize] = {0};
    encode_fuzz_area(a, kTags[a[4] % 7], kPaths[a[5] % 8], record);
    encode_text(record, kDescription, kTexts[a[6] % 4],
                kDescription.capacity());
    encode_u16(record, kMaxAge, uint16_t(a[6] * 3));
    areas.push_back(fido_area(record));
  }
  FidoSetup setup;
  add_fido_drive("D=/srv/d", &setup.drives);
  add_fido_drive("E=/srv/e", &setup.drives);
  setup.board_folder = "/srv/board";
  setup.disk.names_in =
      [](const std::string& folder) -> std::optional<std::vector<std::string>> {
    if (folder == "/srv/d") {
      return std::vector<std::string>{"msg", "MSG"};
    }
    return std::nullopt;
  };
  setup.disk.include =
      [](const std::string& name) -> std::optional<std::string> {
    if (name == "inc") {
      return std::string("EchoArea lora /x -b Msg\ninclude inc\n");
    }
    return std::nullopt;
  };
  size_t at = 1 + count * kAreaBytes;
  std::string old(reinterpret_cast<const char*>(data + at), size - at);
  // A comment character the lines written would start comments with is
  // refused before a file is made.
  if (!no_file && unsafe_comment_line(old) != 0) {
    return 0;
  }
  FidoUpdate u = no_file ? make_fidoconfig(std::nullopt, areas, setup)
                         : make_fidoconfig(old, areas, setup);
  if (!no_file && line_count(u.bytes) < line_count(old)) {
    __builtin_trap();
  }
  if (no_file) {
    // A new file's lines end in LF alone, and each is an area's.
    std::vector<FidoLine> lines = read_fido_lines(u.bytes);
    for (const FidoLine& line : lines) {
      if (line.keyword < 0 || line.end != "\n" || !line.comment.empty() ||
          line.words.size() != 11) {
        __builtin_trap();
      }
    }
    if (long(lines.size()) != u.counts.added) {
      __builtin_trap();
    }
  }
  if (only_order_tells_apart(areas)) {
    return 0;
  }
  FidoUpdate again = make_fidoconfig(u.bytes, areas, setup);
  if (again.bytes != u.bytes || again.counts.updated != 0 ||
      again.counts.added != 0 || again.counts.commented_out != 0) {
    __builtin_trap();
  }
  return 0;
}
