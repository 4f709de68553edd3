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
    if (kept.set_aside) {
      // Over the new copy, when it is there already.
      failed = writer->rename(env, place.at(), kept.older_name, place.name,
                              in_place);
      kept.set_aside = bool(failed);
      if (failed) {
        first = first ? first
                      : Problem::backup_left_aside(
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
  k->file = file ? file : &k->own;
  k->backup.wanted = true;
  k->backup.path = derive_backup_path(path);
  return k;
}

bool Backups::sets_aside() const {
  for (const auto& k : kept) {
    if (k->sets_aside) {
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
    Problem opened = open ? Problem() : k->existing.open(place, false);
    if (opened && opened.reason == platform::kNotRegular) {
      return Problem::error_writing(k->backup.path, opened.reason);
    }
    if (!opened) {
      if (Problem p = same_bytes(k->existing, *k->file, &same)) {
        return Problem::error_reading(k->backup.path, p.reason);
      }
    }
    k->already = same;
    k->sets_aside = !same;
  }
  if (!b->sets_aside()) {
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
    if (k->sets_aside) {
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
    if (k->sets_aside) {
      // On disk before the new backup takes the name.
      Problem failed =
          writer->rename(env, place.at(), place.name, k->older_name, false);
      k->set_aside = !failed;
      if (!failed) {
        failed = writer->sync_folder(env, place.at());
      }
      if (failed) {
        p = Problem::backup_not_set_aside(k->backup.path, k->older_path,
                                          failed.reason);
      }
    }
    if (!p && !k->already) {
      if (Problem failed = writer->copy(&k->backup.file, *k->file, buffer)) {
        p = Problem::writing_failed(k->backup.path, failed);
      } else {
        k->written = true;
      }
    }
    if (p) {
      *left = put_back(env, b, writer);
      return p;
    }
    // A Squish list's bytes are kept now; it is let go, for a file this run
    // holds open is one that Windows will not let a rename replace.
    if (k->file == &k->own) {
      k->own.close();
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
