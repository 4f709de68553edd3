// The tool's entry point.  Each system's main() (entry_posix.cc,
// entry_windows.cc) hands it the arguments as UTF-8 strings, argv[argc]
// being a null pointer.
#pragma once

int korvane_main(int argc, char** argv);
