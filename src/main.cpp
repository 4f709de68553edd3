// korvane: fills the message-area records of a LORA board in bulk, rebuilds
// the board's area index and writes a Squish area list.
#include <csignal>

#include "platform/console.h"
#include "platform/env.h"
#include "run.h"

int main(int argc, char** argv) {
  // Before anything else: no file this run opens may become its standard
  // output.
  platform::open_standard_descriptors();
  // A reader that goes away (korvane ... | head) must not kill the run
  // halfway, records changed and index not: the write fails instead, and
  // the run ends with its lost report counted.
  std::signal(SIGPIPE, SIG_IGN);
  platform::buffer_output();
  return run_korvane(argc, argv, platform::posix_env());
}
