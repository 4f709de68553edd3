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

// The highest number among `names` of an older backup of `of` (0: none),
// and its name, the first of that number in their order.
int highest_numbered(const std::string& of,
                     const std::vector<std::string>& names,
                     std::string* highest_name) {
  int highest = 0;
  for (const std::string& name : names) {
    int number = numbered_backup_number(of, name);
    if (number > highest) {
      highest = number;
      *highest_name = name;
    }
  }
  return highest;
}

// Where a backup is to go; a folder missing on the way refuses it now.
Problem place_backup(platform::Env& env, OutputFile* backup) {
  if (Problem p = place_output(env, backup)) {
    return p;
  }
  if (!backup->placed) {
    return Problem::error_writing(backup->path, system_reason(backup->missing));
  }
  return {};
}

// Writes the new backup of `k` whole and synced under its temporary name:
// the configuration file's bytes, or the bytes its area list read.
Problem copy_kept(KeptFile& k, std::vector<uint8_t>& buffer, Writer* writer) {
  return k.file ? writer->copy(&k.backup.file, *k.file, buffer)
                : writer->copy_bytes(&k.backup.file, k.list_bytes);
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

// The backup --undo names (settings.undo_from), beside the newest backup
// of the configuration file (`k`'s): named whole ("SYSMSG.B02", either
// case, in no other folder) or by its extension alone ("B02", "bak").  A
// name of no backup of the file, or of none there, is refused.  The newest
// named is no choice: the undo is as without a name, and k->source stays
// empty.
Problem find_chosen_backup(platform::Env& env, const RunSettings& s,
                           KeptFile* k) {
  PathParts typed = split_path(s.undo_from);
  std::string name(typed.name);
  std::string folder(split_path(k->backup.path).folder);
  std::string newest(split_path(k->backup.path).name);
  // The name as shown: whole, from the extension alone.
  std::string shown = typed.folder.empty() ? folder : std::string();
  if (name.find('.') == std::string::npos) {
    std::string stem = newest.substr(0, newest.rfind('.') + 1);
    int number = numbered_backup_number(k->of, stem + name);
    shown +=
        number > 0
            ? std::string(
                  split_path(derive_numbered_backup_path(k->of, number)).name)
        : equal_ignoring_case(name, "BAK") ? newest
                                           : stem + name;
  } else {
    shown += typed.folder.empty() ? name : s.undo_from;
  }
  Problem refused = Problem::not_a_backup(shown, s.config_path);
  std::string shown_name(split_path(shown).name);
  if (numbered_backup_number(k->of, shown_name) == 0 &&
      !equal_ignoring_case(shown_name, newest)) {
    return refused;
  }
  platform::Place place;
  platform::WayRefusal why;
  if (!platform::locate(env, shown, &place, &why)) {
    return why.kind == platform::WayRefusal::Kind::kSystem
               ? refused
               : way_problem(shown, why);
  }
  // Only a backup beside the newest, in the file's own folder.
  if (!place.exists ||
      !(place.folder_status.id == k->backup.place.folder_status.id)) {
    return refused;
  }
  if (one_file(place, k->backup.place)) {
    return {};
  }
  // Shown as it is named on disk.
  k->source = place;
  k->source_path = std::string(split_path(shown).folder) + place.name;
  k->source_numbered = true;
  k->chosen = true;
  return {};
}

// The backup an undo puts back: the one --undo names, else the .BAK, or
// where there is none the highest number.
Problem find_undo_source(platform::Env& env, const RunSettings& s,
                         KeptFile* k) {
  if (!s.undo_from.empty()) {
    if (Problem p = find_chosen_backup(env, s, k)) {
      return p;
    }
    if (k->chosen) {
      return {};
    }
  }
  if (k->backup.place.exists) {
    k->source = k->backup.place;
    k->source_path = k->backup.path;
    return {};
  }
  std::vector<std::string> names;
  const platform::Place& place = k->backup.place;
  if (env.list_folder(place.at(), &names) != 0) {
    return Problem::backup_folder(k->of, place.folder_path,
                                  system_reason(errno));
  }
  std::string highest_name;
  int highest = highest_numbered(k->of, names, &highest_name);
  if (highest == 0) {
    return Problem::no_backup_to_undo(s.config_path);
  }
  OutputFile numbered(env);
  numbered.path = derive_numbered_backup_path(k->of, highest);
  if (Problem p = place_output(env, &numbered)) {
    return p;
  }
  if (!numbered.placed || !numbered.place.exists) {
    return Problem::no_backup_to_undo(s.config_path);
  }
  k->source = numbered.place;
  k->source_path = numbered.path;
  k->source_numbered = true;
  return {};
}

}  // namespace

KeptFile* Backups::keep(platform::Env& env, const std::string& path,
                        platform::ByteFile* file) {
  kept.push_back(std::make_unique<KeptFile>(env));
  KeptFile* k = kept.back().get();
  k->of = path;
  k->file = file;
  k->backup.path = derive_backup_path(path);
  // The newest backup there is read by the run itself: compared, and for
  // an undo put back.
  k->backup.holds = platform::Holds::kSharingReading;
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
    const platform::Place& place = k->present();
    if (!place.exists) {
      continue;
    }
    // Only a file can be renamed aside and replaced.  One that cannot be
    // read is kept all the same.
    bool same = false;
    bool open = first_open && k == b->kept.front();
    Problem opened = open ? Problem() : k->current_backup.open(place, false);
    if (opened && opened.reason == platform::kNotRegular) {
      return Problem::error_writing(k->present_path(), opened.reason);
    }
    if (!opened) {
      if (Problem p = k->file ? same_bytes(k->current_backup, *k->file, &same)
                              : same_as_bytes(k->current_backup, k->list_bytes,
                                              &same)) {
        return Problem::error_reading(k->present_path(), p.reason);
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
    std::string name;
    int number = highest_numbered(k->of, names, &name);
    if (number > highest) {
      highest = number;
      highest_of = k.get();
    }
  }
  // An undo's backup put back waits above every number while its records
  // are put back, and then takes the number below: its own, or the next.
  const KeptFile& first = *b->kept.front();
  bool undo = !first.source_path.empty();
  // A numbered one put back beside a .BAK: the .BAK takes the next number
  // after the highest, as a -b run's does, and the backup put back waits
  // above that.
  b->number = highest + 1;
  int parking = 0;
  int newest_older = 0;
  if (undo) {
    if (first.source_numbered) {
      b->number = numbered_backup_number(first.of, first.source.name);
      for (auto& k : b->kept) {
        if (k->will_rotate && k->backup.place.exists) {
          newest_older = highest + 1;
        }
      }
    }
    parking = std::max({highest, b->number, newest_older}) + 1;
  }
  if (std::max(b->number, parking) > kLastBackupNumber) {
    return Problem::backups_full(
        derive_numbered_backup_path(highest_of->of, highest), highest_of->of);
  }
  for (auto& k : b->kept) {
    if (k->will_rotate) {
      k->older_path = derive_numbered_backup_path(k->of, b->number);
      k->older_name = std::string(split_path(k->older_path).name);
      if (undo) {
        k->parking_path = derive_numbered_backup_path(k->of, parking);
        k->parking_name = std::string(split_path(k->parking_path).name);
      }
      if (undo && newest_older > 0 && k->backup.place.exists) {
        k->newest_older_path = derive_numbered_backup_path(k->of, newest_older);
        k->newest_older_name =
            std::string(split_path(k->newest_older_path).name);
      }
    }
  }
  return {};
}

Problem keep_backups(platform::Env& env, Backups* b,
                     std::vector<uint8_t>& buffer, Writer* writer,
                     Problem* left) {
  // Every new backup whole on disk first, under its temporary name, so that
  // no rename waits on a copy.
  for (auto& k : b->kept) {
    if (k->backup_is_current) {
      continue;
    }
    if (Problem failed = copy_kept(*k, buffer, writer)) {
      Problem p = writing_problem(k->backup, failed);
      *left = put_back(env, b, writer);
      return p;
    }
  }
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
      if (Problem failed = writer->put_in_place(&k->backup.file, nullptr)) {
        p = writing_problem(k->backup, failed);
      } else {
        k->written = true;
      }
    }
    if (p) {
      *left = put_back(env, b, writer);
      return p;
    }
  }
  return {};
}

namespace {

// Renames `from` to `to` in the folder `at`, never over a file, and syncs
// the folder; the system's reason when either failed.
Problem rename_synced(platform::Env& env, platform::Folder at,
                      const std::string& from, const std::string& to,
                      Writer* writer, bool* done) {
  Problem failed = writer->rename(env, at, from, to, false);
  *done = !failed;
  if (!failed) {
    failed = writer->sync_folder(env, at);
  }
  return failed;
}

// Puts back what keep_for_undo() did, the last file first: the copy of the
// file goes (the file is unchanged yet), the .BAK takes its name again, and
// the backup put back its own.  The first step that fails is returned.
Problem put_back_undo(platform::Env& env, Backups* b, Writer* writer) {
  Problem first;
  for (auto k = b->kept.rbegin(); k != b->kept.rend(); ++k) {
    KeptFile& kept = **k;
    platform::Folder at = kept.backup.place.at();
    kept.backup.file.abandon();
    if (kept.written) {
      Problem failed = writer->remove(env, at, kept.older_name);
      kept.written = bool(failed);
      if (failed && !first) {
        first = Problem::error_writing(kept.older_path, failed.reason);
      }
    }
    if (kept.newest_moved) {
      bool done;
      Problem failed = rename_synced(env, at, kept.newest_older_name,
                                     kept.backup.place.name, writer, &done);
      kept.newest_moved = !done;
      if (failed && !first) {
        first = Problem::backup_not_put_back(kept.newest_older_path,
                                             kept.backup.path, failed.reason);
      }
    }
    if (kept.rotated) {
      bool done;
      Problem failed = rename_synced(env, at, kept.parking_name,
                                     kept.present().name, writer, &done);
      kept.rotated = !done;
      if (failed && !first) {
        first = Problem::backup_not_put_back(
            kept.parking_path, kept.present_path(), failed.reason);
      }
    }
  }
  return first;
}

}  // namespace

Problem keep_for_undo(platform::Env& env, Backups* b,
                      std::vector<uint8_t>& buffer, Writer* writer,
                      Problem* left) {
  Problem p;
  for (auto& k : b->kept) {
    if (!p && k->will_rotate) {
      if (Problem failed = copy_kept(*k, buffer, writer)) {
        p = writing_problem(k->backup, failed);
      }
    }
  }
  // The backup put back waits above every number, and then a .BAK beside a
  // numbered one takes its number: from the first rename on, the newest
  // backup is the one put back.
  for (auto& k : b->kept) {
    if (!p && k->will_rotate) {
      platform::Folder at = k->backup.place.at();
      if (Problem failed =
              rename_synced(env, at, k->present().name, k->parking_name, writer,
                            &k->rotated)) {
        p = Problem::backup_not_rotated(k->present_path(), k->parking_path,
                                        failed.reason);
      }
    }
    if (!p && !k->newest_older_name.empty()) {
      platform::Folder at = k->backup.place.at();
      if (Problem failed =
              rename_synced(env, at, k->backup.place.name, k->newest_older_name,
                            writer, &k->newest_moved)) {
        p = Problem::backup_not_rotated(k->backup.path, k->newest_older_path,
                                        failed.reason);
      }
    }
  }
  for (auto& k : b->kept) {
    if (!p && k->will_rotate) {
      if (Problem failed =
              writer->put_in_place(&k->backup.file, &k->older_name)) {
        k->written = k->backup.file.replaced();
        p = writing_problem(k->backup, failed);
      } else {
        k->written = true;
      }
    }
  }
  if (p) {
    *left = put_back_undo(env, b, writer);
  }
  return p;
}

Problem name_undo_backups(platform::Env& env, Backups* b, Writer* writer) {
  for (auto& k : b->kept) {
    if (!k->written || !k->rotated) {
      continue;
    }
    platform::Folder at = k->backup.place.at();
    if (Problem failed = rename_synced(
            env, at, k->older_name, k->backup.place.name, writer, &k->named)) {
      return Problem::backup_not_rotated(k->older_path, k->backup.path,
                                         failed.reason);
    }
    if (Problem failed = rename_synced(env, at, k->parking_name, k->older_name,
                                       writer, &k->unparked)) {
      return Problem::backup_not_rotated(k->parking_path, k->older_path,
                                         failed.reason);
    }
  }
  return {};
}

void remove_backup_left_overs(platform::Env& env,
                              const std::string& config_found,
                              const Backups& b) {
  for (const auto& k : b.kept) {
    remove_left_overs(env, k->backup);
  }
  if (b.kept.empty()) {
    // Where the walk may not go, nothing is removed.
    OutputFile newest(env);
    newest.path = derive_backup_path(config_found);
    if (!place_output(env, &newest)) {
      remove_left_overs(env, newest);
    }
  }
}

bool newest_backup(platform::Env& env, const std::string& of, std::string* path,
                   int64_t* modified) {
  platform::Place place;
  platform::WayRefusal why;
  *path = derive_backup_path(of);
  if (!platform::locate(env, *path, &place, &why)) {
    return false;
  }
  if (place.exists) {
    *modified = place.status.modified_seconds;
    return true;
  }
  std::vector<std::string> names;
  if (env.list_folder(place.at(), &names) != 0) {
    return false;
  }
  std::string highest_name;
  int highest = highest_numbered(of, names, &highest_name);
  platform::Folder entry;
  platform::FileStatus status;
  if (highest == 0 ||
      env.open_entry(place.at(), highest_name.c_str(), &entry, &status) != 0) {
    return false;
  }
  env.close_entry(entry);
  *path = std::string(split_path(*path).folder) + highest_name;
  *modified = status.modified_seconds;
  return true;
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

Problem undo_list_backups(platform::Env& env, int number, AreaLists& lists,
                          Backups* b) {
  for (size_t i = 0; i < lists.size(); ++i) {
    AreaList& list = *lists[i];
    const OutputFile& r = list.output;
    if (!r.placed || !r.place.exists) {
      continue;
    }
    std::string found = found_path(env, r.path, r.place);
    OutputFile same_run(env);
    same_run.path = number == 0 ? derive_backup_path(found)
                                : derive_numbered_backup_path(found, number);
    if (Problem p = place_output(env, &same_run)) {
      return p;
    }
    // A list named as its own backup is the same-file check's to refuse.
    if (same_run.placed && one_file(same_run.place, r.place)) {
      continue;
    }
    if (!same_run.placed || !same_run.place.exists) {
      b->lists_without_backup.push_back({r.path, same_run.path});
      continue;
    }
    // A numbered one beside a .BAK of the list's own: that .BAK takes the
    // next number, as the configuration file's does.
    KeptFile* k = b->keep(env, found, nullptr);
    k->list = i;
    k->list_place = r.place;
    k->source = same_run.place;
    k->source_path = same_run.path;
    k->source_numbered = number != 0;
    k->chosen = b->kept[0]->chosen;
    list.base_place = &k->source;
    list.base_path = k->source_path;
  }
  return {};
}

Problem place_backups(platform::Env& env, const RunSettings& s,
                      platform::ByteFile& config,
                      const std::string& config_found, AreaLists& lists,
                      Backups* b) {
  if (s.backup || s.undo) {
    b->keep(env, config_found, &config);
  }
  if (s.backup) {
    for (size_t i = 0; i < lists.size(); ++i) {
      const OutputFile& r = lists[i]->output;
      if (r.placed && r.place.exists) {
        KeptFile* k = b->keep(env, found_path(env, r.path, r.place), nullptr);
        k->list = i;
        k->list_place = r.place;
      }
    }
  }
  for (auto& k : b->kept) {
    if (Problem p = place_backup(env, &k->backup)) {
      return p;
    }
  }
  if (s.undo) {
    if (Problem p = find_undo_source(env, s, b->kept[0].get())) {
      return p;
    }
    const KeptFile& k = *b->kept[0];
    int number =
        k.source_numbered ? numbered_backup_number(k.of, k.source.name) : 0;
    if (Problem p = undo_list_backups(env, number, lists, b)) {
      return p;
    }
    for (size_t i = 1; i < b->kept.size(); ++i) {
      if (Problem p = place_backup(env, &b->kept[i]->backup)) {
        return p;
      }
    }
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
    if (k->source_numbered) {
      exists = platform::file_id(k->source, &id);
      roles->push_back({&k->source_path, "--undo", id, exists, &k->source});
    }
  }
}

Problem look_at_kept(platform::Env& env, const RunSettings& s,
                     const AreaLists& lists, Backups* b) {
  for (auto& k : b->kept) {
    if (!k->file) {
      const AreaList& list = *lists[k->list];
      k->list_bytes = list.old ? std::string_view(*list.old) : "";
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
      for (const std::string* path :
           {&k->older_path, &k->parking_path, &k->newest_older_path}) {
        if (path->empty()) {
          continue;
        }
        platform::Place older = k->backup.place;
        older.name = std::string(split_path(*path).name);
        older.exists = false;
        if (r.placed && !r.place.exists && one_file(older, r.place)) {
          return Problem::same_file(*path, s.undo ? "--undo" : "-b", r.path,
                                    list.format.option.option);
        }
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
    if (Problem p = make_space(
            run, env, &backup, k->file ? k->file->size() : k->list_bytes.size(),
            k->file ? &k->file->status() : &k->list_place.status,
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
