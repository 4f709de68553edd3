// The entry point on a POSIX system: the arguments are the bytes typed,
// which a UTF-8 locale makes UTF-8.
#include "platform/entry.h"

int main(int argc, char** argv) { return korvane_main(argc, argv); }
