// One whole run of the tool, from the command line to the orderly end.
#pragma once

// Runs the phases in order and returns the exit status (exit_status.h).
int run_korvane(int argc, const char* const* argv);
