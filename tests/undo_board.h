// What the tests of --undo share (undo_test.cc, undo_posix_test.cc): the
// demo board with a Squish list, and what a run on it is measured against.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

const char kList[] = "EchoArea OLD MSG\\OLD \r\n";

// The demo board with a Squish list of the operator's.
struct Board {
  TempDir dir;
  Board() {
    copy_demo_board(dir);
    write_file(dir.file("SQUISH.CFG"), kList);
  }
  std::string file(const std::string& name) const {
    return read_file(dir.file(name));
  }
  void put(const std::string& name, const std::string& bytes) const {
    write_file(dir.file(name), bytes);
  }
  RunResult run(std::vector<std::string> args, const std::string& keys = "y") {
    RunResult r = run_binary(dir.path(), args, keys);
    r.output = mask_build_date(r.output);
    return r;
  }
};

// The index and the Squish list a run that changes no field leaves for the
// records `dat`, from the list `list` (a fresh board elsewhere).
struct Derived {
  std::string idx, list;
};
inline Derived fresh_run(const std::string& dat, const std::string& list) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), dat);
  write_file(dir.file("SYSMSG.IDX"), "");
  write_file(dir.file("SQUISH.CFG"), list);
  RunResult r = run_binary(dir.path(), {"-cSYSMSG.DAT", "-sSQUISH.CFG"}, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  return {read_file(dir.file("SYSMSG.IDX")), read_file(dir.file("SQUISH.CFG"))};
}

// The summary's lines after "Forced Write", up to the prompt or the
// preview's notice.
inline std::string last_lines(const std::string& output) {
  size_t forced = output.find("\nForced Write (-f): ");
  if (forced == std::string::npos) {
    return "<no summary>";
  }
  size_t at = output.find('\n', forced + 1);
  size_t end = output.find("\n\n", at == std::string::npos ? forced : at);
  if (at == std::string::npos || at == end) {
    return "";
  }
  return output.substr(at, end == std::string::npos ? end : end - at);
}

inline std::string undo_line(const std::string& older) {
  return "\n    Undo (--undo): SYSMSG.BAK put back (kept as " + older +
         "; the file as it is now becomes SYSMSG.BAK)";
}

}  // namespace
