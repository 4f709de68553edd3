// korvane: fills the message-area records of a LORA board in bulk, rebuilds
// the board's area index and writes a Squish area list.
#include "run.h"

int main(int argc, char** argv) { return run_korvane(argc, argv); }
