// What the tests of the backups -b keeps share (backups_test.cc,
// backups_posix_test.cc).
#pragma once

#include <string>
#include <vector>

#include "test_util.h"

namespace {

// The demo board with a Squish list of the operator's.
struct Board {
  TempDir dir;
  Board() {
    copy_demo_board(dir);
    write_file(dir.file("SQUISH.CFG"), "EchoArea OLD MSG\\OLD \r\n");
  }
  std::string file(const std::string& name) const {
    return read_file(dir.file(name));
  }
  RunResult run(std::vector<std::string> args, const std::string& keys = "y") {
    RunResult r = run_binary(dir.path(), args, keys);
    r.output = mask_build_date(r.output);
    return r;
  }
};

}  // namespace
