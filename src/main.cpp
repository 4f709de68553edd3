// korvane: fills the message-area records of a LORA board in bulk, rebuilds
// the board's area index and writes a Squish area list.
#include <clocale>
#include <csignal>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/signals.h"
#include "run.h"

int main(int argc, char** argv) {
  // Before anything else: no file this run opens may become its standard
  // output.
  platform::open_standard_descriptors();
  // A reader that goes away (korvane ... | head) must not kill the run
  // halfway, records changed and index not: the write fails instead, and
  // the run ends with its lost report counted.  A write past ulimit -f
  // fails the same way instead of killing the run.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // The console's character set, for the texts typed and shown.
  std::setlocale(LC_CTYPE, "");
  platform::buffer_output();
  int status = run_korvane(argc, argv, platform::system_env());
  // A run interrupted by a signal ends by it, so that a shell sees that.
  platform::end_by_held_signal();
  return status;
}
