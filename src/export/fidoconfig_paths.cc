// The board's DOS paths as paths on the tosser's system: the drive mapped
// to its folder, '\' turned into '/', and each name that exists on disk in
// its case there.
#include "base/text.h"
#include "export/fidoconfig.h"

namespace {

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_slash(char c) { return c == '\\' || c == '/'; }

// The shape of a record's path, its drive (0 for none) and what follows
// the drive (or the whole path).
struct DosPath {
  FidoPathShape shape = FidoPathShape::kWritten;
  char drive = 0;
  std::string_view rest;
};

DosPath dos_path(std::string_view path) {
  DosPath p;
  if (path.size() >= 2 && is_slash(path[0]) && is_slash(path[1])) {
    p.shape = FidoPathShape::kNetworkName;
  } else if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
    p.drive = upper_ascii(path[0]);
    p.rest = path.substr(2);
    if (p.rest.empty() || !is_slash(p.rest[0])) {
      p.shape = FidoPathShape::kDriveRelative;
    }
  } else if (!path.empty() && is_slash(path[0])) {
    p.shape = FidoPathShape::kRootWithoutDrive;
  } else {
    p.rest = path;
  }
  return p;
}

const FidoDrive* drive_of(char letter, const std::vector<FidoDrive>& drives) {
  for (const FidoDrive& d : drives) {
    if (d.letter == letter) {
      return &d;
    }
  }
  return nullptr;
}

std::vector<std::string> names_of(std::string_view rest) {
  std::vector<std::string> names;
  std::string name;
  for (char c : std::string(rest) + "\\") {
    if (is_slash(c)) {
      if (!name.empty()) {
        names.push_back(name);
      }
      name.clear();
    } else {
      name += c;
    }
  }
  return names;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name
                                                : folder + "/" + name;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         text.substr(text.size() - end.size()) == end;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         equal_ignoring_case(text.substr(text.size() - end.size()), end);
}

// `name` in `names` as typed, else one that differs from it only in case;
// "" when neither is there.
std::string name_on_disk(const std::string& name,
                         const std::vector<std::string>& names) {
  std::string other;
  for (const std::string& n : names) {
    if (n == name) {
      return n;
    }
    if (other.empty() && equal_ignoring_case(n, name)) {
      other = n;
    }
  }
  return other;
}

// A Squish base's name in `names` (its .sqd and .sqi files): as typed when
// such a file is there, else as one of them has it.  Sets `*other_case` to
// one of them when neither lower-case file of the name chosen is there.
std::string base_on_disk(const std::string& base,
                         const std::vector<std::string>& names,
                         std::string* other_case) {
  std::string stem;
  std::vector<std::string> files;
  for (const std::string& n : names) {
    if (n.size() == base.size() + 4 &&
        (equal_ignoring_case(n, base + ".sqd") ||
         equal_ignoring_case(n, base + ".sqi"))) {
      files.push_back(n);
      std::string s = n.substr(0, base.size());
      if (stem.empty() || s == base) {
        stem = s;
      }
    }
  }
  if (files.empty()) {
    return base;
  }
  bool lower_there = false;
  for (const std::string& n : files) {
    lower_there = lower_there || n == stem + ".sqd" || n == stem + ".sqi";
  }
  if (!lower_there) {
    *other_case = files[0];
  }
  return stem;
}

}  // namespace

FidoPath fido_path(const FidoArea& area, const FidoSetup& setup) {
  FidoPath result;
  DosPath dos = dos_path(area.path);
  result.shape = dos.shape;
  if (dos.shape != FidoPathShape::kWritten) {
    return result;
  }
  std::string folder = setup.board_folder;
  if (dos.drive != 0) {
    const FidoDrive* d = drive_of(dos.drive, setup.drives);
    if (d == nullptr) {
      result.shape = FidoPathShape::kUnmapped;
      result.drive = dos.drive;
      return result;
    }
    folder = d->folder;
  }
  std::vector<std::string> names = names_of(dos.rest);
  if (area.squish && !names.empty()) {
    std::string& base = names.back();
    if (ends_with_ignoring_case(base, ".sqd") ||
        ends_with_ignoring_case(base, ".sqi")) {
      base.resize(base.size() - 4);
    }
  }
  // Each name in its case on disk, as far as the names are there.
  bool on_disk = true;
  for (size_t i = 0; i < names.size(); ++i) {
    std::optional<std::vector<std::string>> there;
    if (on_disk && setup.disk.names_in) {
      there = setup.disk.names_in(folder);
    }
    on_disk = there.has_value();
    if (on_disk && area.squish && i + 1 == names.size()) {
      names[i] = base_on_disk(names[i], *there, &result.other_case);
    } else if (on_disk) {
      std::string found = name_on_disk(names[i], *there);
      on_disk = !found.empty();
      if (on_disk) {
        names[i] = found;
      }
    }
    folder = joined(folder, names[i]);
  }
  if (!area.squish && on_disk && setup.disk.names_in) {
    // The tosser's library looks for lower-case *.msg files.
    std::optional<std::vector<std::string>> there = setup.disk.names_in(folder);
    std::string upper;
    bool lower = false;
    for (const std::string& n : there.value_or(std::vector<std::string>())) {
      lower = lower || ends_with(n, ".msg");
      if (upper.empty() && ends_with_ignoring_case(n, ".msg")) {
        upper = n;
      }
    }
    if (!lower) {
      result.other_case = upper;
    }
  }
  if (setup.disk.names_in_any_case) {
    result.other_case.clear();
  }
  result.path = area.squish ? folder : joined(folder, "");
  return result;
}

std::string fido_unmapped_drive(const std::vector<FidoArea>& areas,
                                const std::vector<FidoDrive>& drives,
                                ShowText show) {
  for (const FidoArea& area : areas) {
    DosPath dos = dos_path(area.path);
    if (area.left_out == FidoLeftOut::kNo &&
        dos.shape == FidoPathShape::kWritten && dos.drive != 0 &&
        drive_of(dos.drive, drives) == nullptr) {
      return "Area " + show(area.tag) + "'s path " + show(area.path) +
             " is on drive " + std::string(1, dos.drive) +
             ":, which no --drive maps to a folder.";
    }
  }
  return "";
}
