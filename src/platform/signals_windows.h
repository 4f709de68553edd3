// What the Windows console (console_windows.cc) needs of the held control
// events besides signals.h.
#pragma once

namespace platform {

// An event object (a HANDLE) that is set once a held control event was
// noted, for a wait beside the console's input; null before the first
// hold_signals().
void* noted_signal_event();

}  // namespace platform
