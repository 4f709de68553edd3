// The helpers of test_util.h that start programs, on POSIX: posix_spawnp
// with files for the standard streams, and the helpers that only POSIX
// has (resource limits, descriptors' paths).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "test_util.h"

extern char** environ;

// The pointers lead into the strings of `words`, which is why it is a non-const reference: it must
// outlive the result, and changing it afterwards may leave them dangling. The null at the end is
// how the started program finds the end of its arguments.
std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

RunResult run_program(const std::string& folder, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& input, Stdout where,
                      const std::string& locale) {
  // The standard streams are files in a folder of their own, so a child that writes much cannot
  // stall on a full pipe while this process only waits for it.
  TempDir io;
  std::string in_path = io.file("stdin");
  std::string out_path = io.file("stdout");
  std::string err_path = io.file("stderr");
  write_file(in_path, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added. The streams are opened before
  // the change of folder, so a relative path here would still be taken from this process's folder.
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  switch (where) {
    case Stdout::kCaptured:
      posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case Stdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Stdout::kFull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Stdout::kBrokenPipe:
      break;  // below
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int pipe_fds[2] = {-1, -1};
  if (where == Stdout::kBrokenPipe) {
    // Neither end is inherited but the one made standard output; once
    // this process closes its ends, nobody reads, and every write meets a
    // broken pipe.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    close(pipe_fds[0]);
    // The copy made on descriptor 1 does not carry the close-on-exec flag, so it lives on in the
    // started program.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  }
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = argv_of(words);

  // The test's own environment, with the locale the output depends on
  // set explicitly.
  std::vector<std::string> env_copies;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    // rfind from position 0 can match at the start alone, so this is a prefix test: LANG=C goes,
    // MYLANG=C stays.
    if (entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("LANG=", 0) != 0 &&
        entry.rfind("LC_CTYPE=", 0) != 0) {
      env_copies.emplace_back(entry);
    }
  }
  env_copies.push_back("LC_ALL=" + locale);
  std::vector<char*> envp;
  for (std::string& e : env_copies) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  RunResult result;
  pid_t pid;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                   envp.data()) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) {
    close(pipe_fds[1]);
  }
  int status = 0;
  bool hung = true;
  // WNOHANG makes waitpid return 0 while the child runs. 4000 polls with 5 ms of sleep each give
  // it at least 20 seconds.
  for (int waited_ms = 0; waited_ms < 20000; waited_ms += 5) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      hung = false;
      break;
    }
    usleep(5000);
  }
  if (hung) {
    kill(pid, SIGKILL);
    // The killed child is still waited for, or it would stay behind as a zombie.
    waitpid(pid, &status, 0);
    result.status = kHung;
  } else {
    // A death by signal is told as a shell tells it: SIGPIPE, 13, gives 141.
    result.status =
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.output = where == Stdout::kCaptured ? read_file(out_path) : "";
  result.errors = read_file(err_path);
  return result;
}

RunResult run_limited(const TempDir& dir, const std::string& limit,
                      std::vector<std::string> args) {
  std::vector<std::string> words = built_command(KORVANE_BINARY, args);
  // prlimit reads its own option first and takes the rest as the command to run.
  words.insert(words.begin(), limit);
  return run_program(dir.path(), "/usr/bin/prlimit", words, "y");
}

bool open_on(int fd, const std::string& ending) {
  char name[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink writes no NUL, so the length it returns bounds the text; a failure, -1, gives an
  // empty path.
  ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
  std::string path(name, size_t(n > 0 ? n : 0));
  return path.size() >= ending.size() &&
         path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}
