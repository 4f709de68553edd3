// The helpers of test_util.h that start programs, on Windows: CreateProcessW
// with a command line quoted as the C runtime splits it, pipes for the
// standard streams read and written by threads of their own (so that a
// child writing much while the test still feeds it cannot stall either),
// and the exit code as GetExitCodeProcess gives it.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_text.h"
#include "test_util.h"

namespace {

// One word of a command line, as CommandLineToArgvW and the C runtime read
// it back: quoted when it is empty or holds a blank or a quote, a quote
// escaped by a backslash, and the backslashes before a quote (or before
// the closing quote) doubled.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return word;
  }
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      q.append(backslashes * 2 + 1, L'\\');
    } else {
      q.append(backslashes, L'\\');
    }
    backslashes = 0;
    q += c;
  }
  q.append(backslashes * 2, L'\\');
  q += L'"';
  return q;
}

// The test's own environment, with the locale the output depends on set
// explicitly, as a block for CreateProcessW: sorted "NAME=value" strings,
// each ended by a NUL, and a NUL after the last.
std::wstring environment_with(const std::string& locale) {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
    std::wstring entry(e);
    auto is = [&entry](const wchar_t* name) {
      return _wcsnicmp(entry.c_str(), name, std::wcslen(name)) == 0;
    };
    if (!is(L"LC_ALL=") && !is(L"LANG=") && !is(L"LC_CTYPE=")) {
      entries.push_back(entry);
    }
  }
  FreeEnvironmentStringsW(block);
  entries.push_back(L"LC_ALL=" + platform::to_utf16(locale));
  std::wstring joined;
  for (const std::wstring& entry : entries) {
    joined += entry;
    joined += L'\0';
  }
  joined += L'\0';
  return joined;
}

// A pipe whose end `child_end` (0 to read, 1 to write) the child inherits.
void make_pipe(HANDLE ends[2], int child_end) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
}

void read_all(HANDLE from, std::string* into) {
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(from, buf, sizeof buf, &n, nullptr) && n > 0) {
    into->append(buf, n);
  }
}

void write_all(HANDLE to, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    DWORD want = DWORD(std::min<size_t>(bytes.size() - done, 65536));
    if (!WriteFile(to, bytes.data() + done, want, &n, nullptr)) {
      break;  // the child stopped reading: what it did not read is lost
    }
    done += n;
  }
  CloseHandle(to);
}

}  // namespace

RunResult run_program(const std::string& folder, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& input, Stdout where,
                      const std::string& locale) {
  if (where == Stdout::kFull) {
    throw std::runtime_error("Windows has no device that is always full");
  }
  HANDLE in[2], out[2] = {nullptr, nullptr}, err[2];
  make_pipe(in, 0);
  make_pipe(err, 1);
  if (where == Stdout::kCaptured || where == Stdout::kBrokenPipe) {
    make_pipe(out, 1);
  }
  if (where == Stdout::kBrokenPipe) {
    // Nobody reads: every write of the child meets a closed pipe.
    CloseHandle(out[0]);
    out[0] = nullptr;
  }

  std::wstring command = quoted(platform::to_utf16(program));
  for (const std::string& arg : args) {
    command += L" " + quoted(platform::to_utf16(arg));
  }
  std::wstring environment = environment_with(locale);
  std::wstring working = platform::to_utf16(folder);
  // A name with a folder in it is the program itself; a bare name is
  // looked up as Windows looks up commands.
  bool has_folder = program.find_first_of("/\\") != std::string::npos;
  std::wstring application = platform::to_utf16(program);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in[0];
  startup.hStdOutput = out[1];  // null when closed
  startup.hStdError = err[1];
  PROCESS_INFORMATION child = {};
  BOOL started = CreateProcessW(
      has_folder ? application.c_str() : nullptr, command.data(), nullptr,
      nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
      environment.data(), working.c_str(), &startup, &child);
  CloseHandle(in[0]);
  CloseHandle(err[1]);
  if (out[1]) {
    CloseHandle(out[1]);
  }
  if (!started) {
    CloseHandle(in[1]);
    CloseHandle(err[0]);
    if (out[0]) {
      CloseHandle(out[0]);
    }
    throw std::runtime_error("cannot start " + program + " (error " +
                             std::to_string(GetLastError()) + ")");
  }
  CloseHandle(child.hThread);

  RunResult result;
  std::thread feeder(write_all, in[1], std::cref(input));
  std::thread errors(read_all, err[0], &result.errors);
  std::thread output;
  if (out[0]) {
    output = std::thread(read_all, out[0], &result.output);
  }
  if (WaitForSingleObject(child.hProcess, 20000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    result.status = int(code);
  } else {
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, INFINITE);
    result.status = kHung;
  }
  CloseHandle(child.hProcess);
  // The child is gone, and with it its ends of the pipes: the readers see
  // the end, the feeder a broken pipe.  A grandchild that kept a copy
  // would hold them open; the tests start none.
  feeder.join();
  errors.join();
  CloseHandle(err[0]);
  if (output.joinable()) {
    output.join();
    CloseHandle(out[0]);
  }
  return result;
}
