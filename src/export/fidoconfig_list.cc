// The fidoconfig file's row of the area-list formats (--fidoconfig, and
// --drive for the board's DOS drives).
#include "export/fidoconfig_list.h"

#include <memory>

#include "export/fidoconfig.h"

namespace {

// Puts the fidoconfig file behind the common area-list interface. check_fidoconfig tests the
// --drive options by themselves, and take_fido_areas then builds a FidoAreas that holds the drives
// they give. Records come in through add; refusal looks at the old file and at the drives the
// areas need, and make hands the same areas and drives to make_fidoconfig. Refusal has to come
// before make, which leaves out an area on an unmapped drive without a note.
constexpr const char* kDrive = "--drive";

// Drops what add_fido_drive returns, since check_fidoconfig reports a refusal for the same values.
std::vector<FidoDrive> drives_given(const std::vector<FurtherValue>& given) {
  std::vector<FidoDrive> drives;
  for (const FurtherValue& v : given) {
    if (v.option == kDrive) {
      add_fido_drive(v.value, &drives);
    }
  }
  return drives;
}

Problem check_fidoconfig(const std::string& path,
                         const std::vector<FurtherValue>& given) {
  // Filled only so that each value is added after the ones before it, as drives_given does; the
  // list is discarded on return.
  std::vector<FidoDrive> drives;
  bool any = false;
  for (const FurtherValue& v : given) {
    if (v.option != kDrive) {
      continue;
    }
    any = true;
    if (v.missing) {
      return Problem::area_list_refused(
          "Drive (--drive) needs a drive letter and a folder: --drive "
          "D=/srv/lora/d.");
    }
    std::string refusal = add_fido_drive(v.value, &drives);
    if (!refusal.empty()) {
      return Problem::area_list_refused(refusal);
    }
  }
  // Tested after the loop, so a malformed --drive is reported ahead of a missing --fidoconfig.
  if (any && path.empty()) {
    return Problem::area_list_refused(
        "Drive (--drive) maps the board's drives for the paths of a "
        "fidoconfig file, and needs --fidoconfig.");
  }
  return {};
}

// Every line may stand in the file: a fidoconfig file may be the whole
// configuration.  What only a Squish list holds is refused with the file
// whole (FidoAreas::refusal).
bool any_line(std::string_view) { return true; }

// Gathers the areas of one list and holds them until the file is made.
class FidoAreas : public ListAreas {
 public:
  explicit FidoAreas(std::vector<FidoDrive> drives)
      : drives_(std::move(drives)) {}
  void add(const uint8_t* record) override {
    areas_.push_back(fido_area(record));
  }
  Problem refusal(std::optional<std::string_view> old, std::string_view name,
                  ShowText show) const override {
    // Without an old file only the drives can be a reason to refuse. Both line checks give 0 when
    // they find no such line.
    if (old) {
      if (long line = squish_shaped_line(*old); line != 0) {
        return Problem::area_list_refused(
            std::string(name) + " holds a line of a Squish area list (line " +
            std::to_string(line) +
            "), which the husky tossers refuse; --fidoconfig takes only a "
            "fidoconfig file.");
      }
      if (long line = unsafe_comment_line(*old); line != 0) {
        return Problem::area_list_refused(
            std::string(name) + " line " + std::to_string(line) +
            ": this CommentChar would turn what --fidoconfig writes into "
            "comments (a line's first letter, a number such as -p 7); "
            "--fidoconfig takes any comment character but a digit, E, N and "
            "L.");
      }
    }
    // Areas left out of the lists do not count: with only D mapped, a listed area on E: is
    // refused, a left-out one is not.
    std::string unmapped = fido_unmapped_drive(areas_, drives_, show);
    if (!unmapped.empty()) {
      return Problem::area_list_refused(unmapped);
    }
    return {};
  }
  AreaListMade make(std::optional<std::string_view> old, std::string_view name,
                    ShowText show, const ListDisk& disk) const override {
    FidoSetup setup;
    setup.drives = drives_;
    setup.board_folder = disk.board_folder();
    // The lambdas hold disk by reference, which is sound because setup lives no longer than this
    // call.
    setup.disk.names_in = [&disk](const std::string& folder) {
      return disk.names_in(folder);
    };
    setup.disk.include = [&disk](const std::string& file) {
      return disk.read(file);
    };
    // When true, fido_path clears other_case, so no note about the case of file names is made.
    setup.disk.names_in_any_case = disk.names_in_any_case();
    FidoUpdate update = make_fidoconfig(old, areas_, setup);
    AreaListMade made;
    made.bytes = std::move(update.bytes);
    made.counts = update.counts;
    for (const FidoNote& note : update.notes) {
      made.notes.push_back(fido_note_text(note, name, show));
    }
    return made;
  }
  // The tags that several areas carry are named among the notes, with the
  // file; a listing names those of the Squish list only.
  std::vector<std::string> shared_tags(ShowText) const override { return {}; }

 private:
  std::vector<FidoDrive> drives_;
  // In the order added, which matters: when areas share a tag, the first one that gets a line
  // keeps it.
  std::vector<FidoArea> areas_;
};

std::unique_ptr<ListAreas> take_fido_areas(
    const std::vector<FurtherValue>& further) {
  return std::make_unique<FidoAreas>(drives_given(further));
}

}  // namespace

const AreaListFormat kFidoconfigFormat = {
    {"--fidoconfig",
     "Fidoconfig (--fidoconfig)",
     "Fidoconfig file",
     "Fidoconfig",
     {kDrive},
     check_fidoconfig,
     false},
    any_line,
    describe_fidoconfig,
    take_fido_areas,
    true,
    true,
};
