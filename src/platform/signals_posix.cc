/*
 * Notes the first ending signal in a handler so that the run can poll for it and die of it later.
 * Holding saves the former actions before installing the handler. Releasing restores them but
 * keeps the noted number, which end_by() then raises.
 */
#include <signal.h>
#include <unistd.h>

#include "platform/signals.h"

namespace platform {
namespace {

const int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kHeldCount = sizeof kHeld / sizeof kHeld[0];

volatile sig_atomic_t g_noted = 0;
bool g_holding = false;
// False for a signal found ignored, which install() and release_signals() then skip.
bool g_taken[kHeldCount];
struct sigaction g_before[kHeldCount];

void note(int sig) {
  if (g_noted == 0) {
    g_noted = sig;
  }
}

void install(bool restart) {
  struct sigaction action = {};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  for (int i = 0; i < kHeldCount; ++i) {
    if (g_taken[i]) {
      sigaction(kHeld[i], &action, nullptr);
    }
  }
}

// Ends the process by `sig` with its default action.
void end_by(int sig) {
  // Must come before SIG_DFL is set, or the saved action would overwrite it.
  release_signals();
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  // A blocked signal would stay pending and raise() would return.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

}  // namespace

void hold_signals() {
  // Otherwise note() itself would be saved as the former action.
  if (g_holding) {
    release_signals();
  }
  g_noted = 0;
  for (int i = 0; i < kHeldCount; ++i) {
    sigaction(kHeld[i], nullptr, &g_before[i]);
    g_taken[i] = g_before[i].sa_handler != SIG_IGN;
  }
  g_holding = true;
  install(true);
}

void release_signals() {
  if (!g_holding) {
    return;
  }
  for (int i = 0; i < kHeldCount; ++i) {
    if (g_taken[i]) {
      sigaction(kHeld[i], &g_before[i], nullptr);
    }
  }
  g_holding = false;
}

int held_signal() { return g_noted; }

bool holding_signals() { return g_holding; }

void interrupt_reads(bool on) {
  if (g_holding) {
    install(!on);
  }
}

void end_by_held_signal() {
  if (g_noted != 0) {
    end_by(g_noted);
  }
}

void end_by_broken_pipe() {
  end_by(SIGPIPE);
  _exit(128 + SIGPIPE);  // should the signal not end it
}

}  // namespace platform
