// korvane: fills the message-area records of a LORA board in bulk, rebuilds
// the board's area index and writes a Squish area list.
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/env.h"
#include "platform/signals.h"
#include "run.h"

int korvane_main(int argc, char** argv) {
  platform::prepare_process();
  int status = run_korvane(argc, argv, platform::system_env());
  // A run interrupted by a signal ends by it, so that a shell sees that.
  platform::end_by_held_signal();
  return status;
}
