// Exit statuses of a run, named once.
#pragma once

enum ExitStatus {
  // The run completed and everything asked was done.
  kExitSuccess = 0,
  // The run stopped early, before any file was changed: the usage screen, a
  // bad setting, a "no" at the prompt, a file that could not be opened,
  // memory that could not be had.
  kExitStopped = 1,
  // The run reached its end but reported a problem on the way: a tag not
  // found, a derived file not written, an I/O error.
  kExitProblem = 2,
};
