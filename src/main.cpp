// korvane: fills the message-area records of a LORA board in bulk, rebuilds
// the board's area index and writes a Squish area list.
#include "platform/console.h"
#include "platform/env.h"
#include "run.h"

int main(int argc, char** argv) {
  // Before anything else: no file this run opens may become its standard
  // output.
  platform::open_standard_descriptors();
  platform::buffer_output();
  return run_korvane(argc, argv, platform::posix_env());
}
