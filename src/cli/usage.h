// The usage screen, shown when the tool is run without arguments.
#pragma once

// Prints the usage screen, waits for a key and prints the examples.
void show_usage();
