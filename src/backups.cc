#include "backups.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/text.h"
#include "export/derived_names.h"
#include "writers.h"

namespace {

// Whether the file at `a` holds exactly the bytes of `b`; fails with the
// system's reason when reading failed.
Problem same_bytes(platform::ByteFile& a, platform::ByteFile& b, bool* same) {
  *same = a.size() == b.size();
  constexpr size_t kPiece = 1 << 16;
  std::vector<uint8_t> one(kPiece), other(kPiece);
  for (uint64_t at = 0; *same && at < a.size(); at += kPiece) {
    size_t got_one, got_other;
    if (Problem p = a.read_some(at, one.data(), kPiece, &got_one)) {
      return p;
    }
    if (Problem p = b.read_some(at, other.data(), kPiece, &got_other)) {
      return p;
    }
    *same = got_one == got_other &&
            std::memcmp(one.data(), other.data(), got_one) == 0;
  }
  return {};
}

// Puts back what keep_backups() did, the last file first: an older backup
// renamed takes its name again, and a new backup of a file that had none
// goes.  Every file is unchanged yet, so a new backup is a copy of its file
// and nothing is lost.  The first step that fails is returned.
Problem put_back(platform::Env& env, Backups* b, Writer* writer) {
  Problem first;
  for (auto k = b->kept.rbegin(); k != b->kept.rend(); ++k) {
    KeptFile& kept = **k;
    const platform::Place& place = kept.backup.place;
    bool in_place = kept.backup.file.replaced();
    kept.backup.file.abandon();
    kept.written = false;
    Problem failed;
    if (kept.rotated) {
      // Over the new copy, when it is there already.
      failed = writer->rename(env, place.at(), kept.older_name, place.name,
                              in_place);
      kept.rotated = bool(failed);
      if (failed) {
        first = first ? first
                      : Problem::backup_not_put_back(
                            kept.older_path, kept.backup.path, failed.reason);
        continue;
      }
    } else if (in_place) {
      failed = writer->remove(env, place.at(), place.name);
    } else {
      continue;
    }
    if (!failed) {
      failed = writer->sync_folder(env, place.at());
    }
    if (failed && !first) {
      first = Problem::error_writing(kept.backup.path, failed.reason);
    }
  }
  return first;
}

}  // namespace

KeptFile* Backups::keep(platform::Env& env, const std::string& path,
                        platform::ByteFile* file) {
  kept.push_back(std::make_unique<KeptFile>(env));
  KeptFile* k = kept.back().get();
  k->of = path;
  k->file = file ? file : &k->list_file;
  k->backup.path = derive_backup_path(path);
  return k;
}

bool Backups::will_rotate() const {
  for (const auto& k : kept) {
    if (k->will_rotate) {
      return true;
    }
  }
  return false;
}

Problem check_shared_backups(
    const Backups& b,
    const std::function<bool(const KeptFile&, const KeptFile&)>& same) {
  for (size_t i = 0; i < b.kept.size(); ++i) {
    for (size_t j = i + 1; j < b.kept.size(); ++j) {
      if (same(*b.kept[i], *b.kept[j])) {
        return Problem::shared_backup(b.kept[i]->backup.path, b.kept[i]->of,
                                      b.kept[j]->of);
      }
    }
  }
  return {};
}

Problem look_at_backups(platform::Env& env, Backups* b, bool first_open) {
  for (auto& k : b->kept) {
    const platform::Place& place = k->backup.place;
    if (!place.exists) {
      continue;
    }
    // Only a file can be renamed aside and replaced.  One that cannot be
    // read is kept all the same.
    bool same = false;
    bool open = first_open && k == b->kept.front();
    Problem opened = open ? Problem() : k->current_backup.open(place, false);
    if (opened && opened.reason == platform::kNotRegular) {
      return Problem::error_writing(k->backup.path, opened.reason);
    }
    if (!opened) {
      if (Problem p = same_bytes(k->current_backup, *k->file, &same)) {
        return Problem::error_reading(k->backup.path, p.reason);
      }
    }
    k->backup_is_current = same;
    k->will_rotate = !same;
  }
  if (!b->will_rotate()) {
    return {};
  }
  // The highest number of an older backup of any of the files.
  int highest = 0;
  const KeptFile* highest_of = nullptr;
  for (auto& k : b->kept) {
    const platform::Place& place = k->backup.place;
    std::vector<std::string> names;
    if (env.list_folder(place.at(), &names) != 0) {
      return Problem::backup_folder(k->of, place.folder_path,
                                    system_reason(errno));
    }
    for (const std::string& name : names) {
      int number = numbered_backup_number(k->of, name);
      if (number > highest) {
        highest = number;
        highest_of = k.get();
      }
    }
  }
  b->number = highest + 1;
  if (b->number > kLastBackupNumber) {
    return Problem::backups_full(
        derive_numbered_backup_path(highest_of->of, highest), highest_of->of);
  }
  for (auto& k : b->kept) {
    if (k->will_rotate) {
      k->older_path = derive_numbered_backup_path(k->of, b->number);
      k->older_name = std::string(split_path(k->older_path).name);
    }
  }
  return {};
}

Problem keep_backups(platform::Env& env, Backups* b,
                     std::vector<uint8_t>& buffer, Writer* writer,
                     Problem* left) {
  for (auto& k : b->kept) {
    const platform::Place& place = k->backup.place;
    Problem p;
    if (k->will_rotate) {
      // On disk before the new backup takes the name.
      Problem failed =
          writer->rename(env, place.at(), place.name, k->older_name, false);
      k->rotated = !failed;
      if (!failed) {
        failed = writer->sync_folder(env, place.at());
      }
      if (failed) {
        p = Problem::backup_not_rotated(k->backup.path, k->older_path,
                                        failed.reason);
      }
    }
    if (!p && !k->backup_is_current) {
      if (Problem failed = writer->copy(&k->backup.file, *k->file, buffer)) {
        p = writing_problem(k->backup, failed);
      } else {
        k->written = true;
      }
    }
    if (p) {
      *left = put_back(env, b, writer);
      return p;
    }
    // An area list's bytes are kept now; it is let go, for a file this run
    // holds open is one that Windows will not let a rename replace.
    if (k->file == &k->list_file) {
      k->list_file.close();
    }
  }
  return {};
}

std::vector<std::string> written_backups(const Backups& b) {
  std::vector<std::string> names;
  for (const auto& k : b.kept) {
    if (k->written) {
      names.push_back(k->backup.path);
    }
  }
  return names;
}

Problem place_backups(platform::Env& env, const RunSettings& s,
                      platform::ByteFile& config, const AreaLists& lists,
                      Backups* b) {
  if (s.backup || s.undo) {
    b->keep(env, s.config_path, &config);
  }
  if (s.backup) {
    for (const auto& list : lists) {
      const OutputFile& r = list->output;
      if (r.placed && r.place.exists) {
        b->keep(env, r.path, nullptr)->list_place = r.place;
      }
    }
  }
  for (auto& k : b->kept) {
    if (Problem p = place_output(env, &k->backup)) {
      return p;
    }
    if (!k->backup.placed) {
      return Problem::error_writing(k->backup.path,
                                    system_reason(k->backup.missing));
    }
  }
  if (s.undo && !b->kept[0]->backup.place.exists) {
    return Problem::no_backup_to_undo(s.config_path);
  }
  return check_shared_backups(
      *b, [](const KeptFile& one, const KeptFile& other) {
        return one_file(one.backup.place, other.backup.place);
      });
}

void add_backup_roles(const RunSettings& s, const Backups& b,
                      std::vector<FileRole>* roles) {
  for (auto& k : b.kept) {
    platform::FileId id;
    bool exists = platform::file_id(k->backup.place, &id);
    roles->push_back({&k->backup.path, s.undo ? "--undo" : "-b", id, exists,
                      &k->backup.place});
  }
}

Problem look_at_kept(platform::Env& env, const RunSettings& s,
                     const AreaLists& lists, Backups* b) {
  for (auto& k : b->kept) {
    if (k->file == &k->list_file) {
      if (Problem p = k->list_file.open(k->list_place, false)) {
        return Problem::error_reading(k->of, p.reason);
      }
    }
  }
  if (Problem p = look_at_backups(env, b, s.undo)) {
    return p;
  }
  // An older backup's new name must not be that of a list still to be made,
  // or the list would be written over it.
  for (auto& k : b->kept) {
    for (size_t i = 0; i < lists.size() && k->will_rotate; ++i) {
      const AreaList& list = *lists[i];
      const OutputFile& r = list.output;
      platform::Place older = k->backup.place;
      older.name = k->older_name;
      older.exists = false;
      if (r.placed && !r.place.exists && one_file(older, r.place)) {
        return Problem::same_file(k->older_path, s.undo ? "--undo" : "-b",
                                  r.path, list.format.option.option);
      }
    }
  }
  return {};
}

Problem make_backup_space(bool run, platform::Env& env, SpaceClaims* claims,
                          Backups* b) {
  for (auto& k : b->kept) {
    if (k->backup_is_current) {
      continue;
    }
    OutputFile& backup = k->backup;
    if (Problem p =
            make_space(run, env, &backup, k->file->size(), &k->file->status(),
                       platform::Takes::kModeOwnerAndGroup, claims,
                       [&backup](const std::string& reason) {
                         return Problem::error_writing(backup.path, reason);
                       })) {
      return p;
    }
  }
  return {};
}

bool backup_swapped(const Backups& b) {
  for (const auto& k : b.kept) {
    if (k->backup.file.swapped()) {
      return true;
    }
  }
  return false;
}
