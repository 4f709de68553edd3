// The usage screen, shown when the tool is run without arguments.
#pragma once

// Prints the usage screen and the examples.  With `pause`, as when the tool
// is run without arguments, it asks for a key in between; asked for help,
// it does not.
void show_usage(bool pause);
