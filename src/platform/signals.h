// The signals that end a run from outside: Ctrl-C (SIGINT), kill (SIGTERM),
// a dropped session (SIGHUP) and Ctrl-\\ (SIGQUIT).  While they are held,
// their arrival is only noted, so that the run can bring its files to a
// consistent end before it dies of the signal.
#pragma once

namespace platform {

// Starts holding them, forgetting any noted before.
// A signal the tool was started to ignore (a hangup under nohup) stays
// ignored.  Blocking system calls are restarted after the signal.
void hold_signals();

// Puts back what the signals did before hold_signals(); the signal noted,
// if any, is kept for end_by_held_signal().
void release_signals();

// Whether they are being held now.
bool holding_signals();

// The first of them that arrived since hold_signals(), or 0.
int held_signal();

// While `on`, a held signal makes a blocking read return (EINTR) instead of
// being restarted: for waiting on a key.
void interrupt_reads(bool on);

// When a signal was held, ends the process by it, with its default action,
// so that a shell sees the run as interrupted.  Otherwise returns.
void end_by_held_signal();

// Ends the process by SIGPIPE, with its default action: for a reader of
// the output that went away.
[[noreturn]] void end_by_broken_pipe();

}  // namespace platform
