// The signals on Windows: the console's control events.  Ctrl-C and
// Ctrl-Break stand for SIGINT, a closed console window and a shutdown for
// SIGHUP; while they are held, the control handler only notes them.  The
// system ends the process as soon as the handler returns from a close or a
// shutdown, so that handler waits instead, for the run to end the process
// itself, up to the system's limit (some seconds).
#include "platform/signals_windows.h"

#include <windows.h>

#include <atomic>

#include "platform/signals.h"

namespace platform {
namespace {

// A noted event, as the signal it stands for.
constexpr int kInterruptSignal = 2;  // SIGINT
constexpr int kHangupSignal = 1;     // SIGHUP

// The process's exit status when it ends by a control event.
constexpr UINT kControlExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::atomic<int> g_noted{0};
std::atomic<bool> g_holding{false};
// Set when an event is noted (a key awaited stops waiting), and when the
// process is about to end (a close waits for that).
HANDLE g_noted_event = nullptr;
HANDLE g_end_event = nullptr;

BOOL WINAPI note(DWORD type) {
  int sig = 0;
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      sig = kInterruptSignal;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      sig = kHangupSignal;
      break;
    default:
      return FALSE;
  }
  if (!g_holding) {
    return FALSE;  // the default: the process ends
  }
  int none = 0;
  g_noted.compare_exchange_strong(none, sig);
  SetEvent(g_noted_event);
  if (sig == kHangupSignal) {
    WaitForSingleObject(g_end_event, INFINITE);
  }
  return TRUE;
}

void make_events() {
  if (g_noted_event == nullptr) {
    g_noted_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_end_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
}

}  // namespace

void* noted_signal_event() { return g_noted_event; }

// The handler is put in place once and never taken away: Windows runs a
// handler holding a lock that SetConsoleCtrlHandler() waits for, so taking
// it away while a close waits in it would never return.  Not holding, it
// passes every event on to the system's own handler.
void hold_signals() {
  static bool handler_set = false;
  make_events();
  g_holding = false;
  g_noted = 0;
  ResetEvent(g_noted_event);
  g_holding = true;
  if (!handler_set) {
    handler_set = SetConsoleCtrlHandler(note, TRUE) != 0;
  }
}

void release_signals() { g_holding = false; }

bool holding_signals() { return g_holding; }

int held_signal() { return g_noted; }

// A key awaited watches noted_signal_event() itself.
void interrupt_reads(bool) {}

void end_by_held_signal() {
  if (g_noted != 0) {
    SetEvent(g_end_event);
    ExitProcess(kControlExit);
  }
}

void end_by_broken_pipe() { ExitProcess(0); }

}  // namespace platform
