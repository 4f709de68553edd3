// The operator's go-ahead.
#pragma once

// Asks "Okay to continue? "; true when the answer is Y or y.  Any other
// answer, or the end of input, prints "Operation aborted." and gives false.
bool confirm_run();
