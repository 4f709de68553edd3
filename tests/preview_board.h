// What the tests of the preview share (preview_test.cc,
// preview_posix_test.cc).
#pragma once

#include "test_util.h"

namespace {

// The demo board with a Squish list of the operator's.
struct Board {
  TempDir dir;
  Board() {
    copy_demo_board(dir);
    write_file(dir.file("SQUISH.CFG"), "EchoArea OLD MSG\\OLD \r\n");
  }
};

}  // namespace
