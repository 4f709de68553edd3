// The tool killed (SIGKILL), or ended by Ctrl-C, kill or a hangup, at many
// points of a large all-areas run.
//
// A kill: every record is wholly old or wholly new, the index is the old
// one or the one of records that are all new, the Squish list is old or
// new, and the next run repairs everything and removes the temporary files
// the killed one left.  A signal: the run stops at a record boundary, writes
// the index and the Squish list for the records as they stand, removes its
// temporary files, and ends by that same signal.
//
// The run is the tool's own, in a forked copy of this process, on a
// FaultEnv that writes at most a page at a time.  At the chosen write it
// tells the test and stalls until the kill or the signal has come, so that
// it lands exactly there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

#include "board_bytes.h"
#include "fault_env.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "run.h"
#include "test_util.h"

namespace {

// For a test that kills or signals a run at a chosen call, from the
// `before` hook: writes one byte, '!', to `told_fd`, so that the test knows
// the run is there, and blocks until the process is killed or a signal the
// run holds has been noted; then returns, and the run goes on to find it.
// The signals are blocked from before the byte is written, so that one sent
// as soon as the byte is read is not lost.
void stall_until_signal(int told_fd) {
  const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEnding) {
    sigaddset(&ending, sig);
  }
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  ssize_t ignored = ::write(told_fd, "!", 1);
  (void)ignored;
  // Waiting, they get through; a signal the run does not hold ends the
  // process by its default action.
  sigset_t waiting = before;
  for (int sig : kEnding) {
    sigdelset(&waiting, sig);
  }
  while (platform::held_signal() == 0) {
    sigsuspend(&waiting);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

const std::vector<std::string> kBoard = {"FIDONET.NA", "SQUISH.CFG",
                                         "SYSMSG.DAT", "SYSMSG.IDX"};

// Whether descriptor `fd` is open on the index's temporary file.
bool is_index_temp(int fd) {
  char name[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
  return n > 0 && std::string(name, size_t(n)).find("/SYSMSG.IDX.korvane-") !=
                      std::string::npos;
}

// Where the run stalls: at its `nth` write of the records, or of the index.
// An undo (with -s) counts only the writes of the records themselves, not
// those of the backup it keeps first.
struct Stall {
  bool in_index;
  int nth;
  bool undo = false;
};

// Starts the run in a child; at the stall it writes one byte to `told_fd`
// and waits there for the kill or the signal (stall_until_signal()).  What
// it prints, on standard output and standard error alike, goes to the file
// `said`, or nowhere.
pid_t start(const TempDir& dir, Stall stall, int told_fd,
            const std::string& said = "/dev/null") {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  // A signal this test was started to ignore (a hangup under nohup) must
  // still reach the run, or the stall would never end.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    signal(sig, SIG_DFL);
  }
  std::FILE* sink = std::fopen(said.c_str(), "w");
  platform::set_out(sink);
  platform::set_err(sink);
  ScriptedKeys keys("y");
  FaultEnv env;
  env.max_write = 4096;
  int writes = 0;
  env.before = [&](FileOp op, int fd, const char*) {
    if (op != FileOp::kWrite || is_index_temp(fd) != stall.in_index ||
        (stall.undo && !stall.in_index && !open_on(fd, "/SYSMSG.DAT"))) {
      return;
    }
    if (++writes == stall.nth) {
      stall_until_signal(told_fd);
    }
  };
  std::string c = "-c" + dir.file("SYSMSG.DAT");
  std::string d = "-d" + dir.file("FIDONET.NA");
  std::string s = "-s" + dir.file("SQUISH.CFG");
  std::vector<const char*> argv = {"korvane", c.c_str(), d.c_str(),
                                   "-q",      "-rN",     s.c_str()};
  if (stall.undo) {
    argv = {"korvane", c.c_str(), s.c_str(), "--undo"};
  }
  int status = run_korvane(int(argv.size()), argv.data(), env);
  if (writes < stall.nth || stall.nth < 0) {
    ssize_t ignored = write(told_fd, "-", 1);  // it never stalled
    (void)ignored;
  }
  std::fflush(nullptr);
  platform::end_by_held_signal();
  _exit(status);
}

struct Outcome {
  bool signaled;
  int signal;
  int exit_status;
};

Outcome finish(pid_t pid) {
  int status;
  waitpid(pid, &status, 0);
  return {WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : 0,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

struct Fixture {
  std::string dat, idx, na, old_list = "EchoArea OLD.LIST MSG\\OLD\r\n";
  std::string new_dat, new_list;
  // For an undo: the backup it puts back, the records of an older board
  // whose areas had another path, so that the Squish list changes too.
  std::string back;
  int told[2];

  Fixture() {
    TempDir gen;
    std::string command = built_shell_command(MAKE_BOARD_BINARY) + " big '" +
                          gen.path() + "' 8000 20000";
    EXPECT_EQ(std::system(command.c_str()), 0);
    dat = read_file(gen.file("SYSMSG.DAT"));
    // An index that describes the records, as the last run left it.
    idx = expected_index(dat);
    na = read_file(gen.file("FIDONET.NA"));
    EXPECT_EQ(pipe(told), 0);
    // The finished run, for the new state of every file.
    TempDir dir;
    lay_out(dir);
    EXPECT_EQ(finish(start(dir, {false, -1}, told[1])).exit_status, 0);
    char mark;
    EXPECT_EQ(read(told[0], &mark, 1), 1);
    new_dat = read_file(dir.file("SYSMSG.DAT"));
    new_list = read_file(dir.file("SQUISH.CFG"));
    EXPECT_NE(new_dat, dat);
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(new_dat));
    back = dat;
    for (size_t at = 0; at + 512 <= back.size(); at += 512) {
      back.replace(at + 72, 9, "MSG\\PREV\\");
    }
  }
  ~Fixture() {
    close(told[0]);
    close(told[1]);
  }
  void lay_out(const TempDir& dir) const {
    write_file(dir.file("SYSMSG.DAT"), dat);
    write_file(dir.file("SYSMSG.IDX"), idx);
    write_file(dir.file("FIDONET.NA"), na);
    write_file(dir.file("SQUISH.CFG"), old_list);
  }
  // The board as the run left it, and the older board as its backup.
  void lay_out_undo(const TempDir& dir) const {
    write_file(dir.file("SYSMSG.DAT"), new_dat);
    write_file(dir.file("SYSMSG.IDX"), expected_index(new_dat));
    write_file(dir.file("FIDONET.NA"), na);
    write_file(dir.file("SQUISH.CFG"), new_list);
    write_file(dir.file("SYSMSG.BAK"), back);
  }
  // Starts a run that stalls at `stall`, and waits until it does.
  pid_t stalled(const TempDir& dir, Stall stall,
                const std::string& said = "/dev/null") {
    pid_t pid = start(dir, stall, told[1], said);
    char mark = 0;
    EXPECT_EQ(read(told[0], &mark, 1), 1);
    EXPECT_EQ(mark, '!') << "the run stalled where it was to";
    return pid;
  }
};

// The names in `dir` other than temporary files, and how many of those
// there are of the index and of the Squish list.
std::vector<std::string> board_names(const TempDir& dir, size_t temps[2]) {
  std::vector<std::string> others;
  temps[0] = temps[1] = 0;
  for (const std::string& n : list_folder(dir.path())) {
    if (n.rfind("SQUISH.CFG.korvane-", 0) == 0) {
      ++temps[0];
    } else if (n.rfind("SYSMSG.IDX.korvane-", 0) == 0) {
      ++temps[1];
    } else {
      others.push_back(n);
    }
  }
  return others;
}

// How many of the records of `dat` are new, as the finished run left them.
size_t new_records(const std::string& dat, const Fixture& fx) {
  size_t n = 0;
  for (size_t at = 0; at < dat.size(); at += 512) {
    n += dat.compare(at, 512, fx.new_dat, at, 512) == 0;
  }
  return n;
}

TEST(Kill, KilledRunsLoseNothing) {
  Fixture fx;
  std::mt19937 random(20261222);
  const int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    // Half the kills among the records' writes (about 1,000 of them), half
    // inside the index's (about 43).
    Stall stall = {round % 2 == 1, round % 2 == 1 ? 1 + int(random() % 43)
                                                  : 1 + int(random() % 1000)};
    SCOPED_TRACE("round " + std::to_string(round) +
                 (stall.in_index ? ", index write " : ", record write ") +
                 std::to_string(stall.nth));
    TempDir dir;
    fx.lay_out(dir);
    pid_t pid = fx.stalled(dir, stall);
    kill(pid, SIGKILL);
    Outcome end = finish(pid);
    ASSERT_TRUE(end.signaled && end.signal == SIGKILL);

    std::string got_dat = read_file(dir.file("SYSMSG.DAT"));
    std::string got_idx = read_file(dir.file("SYSMSG.IDX"));
    ASSERT_EQ(got_dat.size(), fx.dat.size());
    EXPECT_TRUE(pieces_match(got_dat, fx.dat, fx.new_dat, 512));
    // Never ahead of its records, and never a mix; killed inside its own
    // write, the index is still the old one.
    EXPECT_EQ(got_idx, fx.idx);
    if (stall.in_index) {
      EXPECT_EQ(got_dat, fx.new_dat) << "records synced before the index";
    }
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), fx.old_list);
    // A killed process cannot remove its temporary files: one of each may
    // be left, and the next run removes them.
    size_t temps[2];
    EXPECT_EQ(board_names(dir, temps), kBoard);
    EXPECT_EQ(temps[0], 1u);
    EXPECT_EQ(temps[1], 1u);

    // A look tells that the index no longer describes the records: every
    // record the run changed has a new entry.
    std::string differ =
        std::to_string(new_records(got_dat, fx)) + " of 8000 entries differ";
    bool stale = got_dat != fx.dat;
    // It names what the killed run left beside the index, and the backup.
    std::vector<std::string> left;
    for (const std::string& n : list_folder(dir.path())) {
      if (n.rfind("SYSMSG.IDX.korvane-", 0) == 0) {
        left.push_back(n);
      }
    }
    RunResult look = run_binary(dir.path(), {"-cSYSMSG.DAT", "-l"}, "");
    EXPECT_EQ(look.status, 0);
    EXPECT_EQ(look.errors,
              earlier_run_sentence(
                  dir.path(), "SYSMSG.DAT", left,
                  file_exists(dir.file("SYSMSG.BAK")) ? "SYSMSG.BAK" : "") +
                  (stale ? "\nSYSMSG.IDX does not describe the records (" +
                               differ + "); a run rebuilds it.\n"
                         : ""));
    look = run_binary(dir.path(), {"-cSYSMSG.DAT", "-n"}, "");
    EXPECT_EQ(look.status, 0);
    EXPECT_NE(
        look.output.find(
            "\nIndex SYSMSG.IDX would hold 8000 entries (176000 bytes)" +
            (stale ? "; it does not describe the records now (" + differ + ")"
                   : std::string()) +
            ".\n"),
        std::string::npos)
        << look.output;
    EXPECT_EQ(board_names(dir, temps), kBoard) << "a look changes nothing";

    RunResult again = run_binary(
        dir.path(),
        {"-cSYSMSG.DAT", "-dFIDONET.NA", "-q", "-rN", "-sSQUISH.CFG"}, "y");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_file(dir.file("SYSMSG.DAT")), fx.new_dat);
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(fx.new_dat));
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), fx.new_list);
    EXPECT_EQ(list_folder(dir.path()), kBoard);
  }
}

// Ctrl-C, kill and a hangup during the pass used to leave records changed
// and the index stale, which lets callers into areas just closed.
TEST(Kill, SignalsLeaveRecordsAndIndexInStep) {
  Fixture fx;
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  const Stall kStalls[] = {{false, 1},   {false, 150}, {false, 400},
                           {false, 700}, {false, 990}, {true, 1},
                           {true, 20}};
  for (int sig : kSignals) {
    for (const Stall& stall : kStalls) {
      SCOPED_TRACE(std::string(strsignal(sig)) +
                   (stall.in_index ? ", index write " : ", record write ") +
                   std::to_string(stall.nth));
      TempDir dir, logs;
      fx.lay_out(dir);
      pid_t pid = fx.stalled(dir, stall, logs.file("said"));
      kill(pid, sig);
      Outcome end = finish(pid);
      EXPECT_TRUE(end.signaled && end.signal == sig) << "ended by the signal";

      std::string got_dat = read_file(dir.file("SYSMSG.DAT"));
      ASSERT_EQ(got_dat.size(), fx.dat.size());
      EXPECT_TRUE(pieces_match(got_dat, fx.dat, fx.new_dat, 512));
      EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(got_dat))
          << "the index describes the records as they stand";
      EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), fx.new_list);
      size_t temps[2];
      EXPECT_EQ(board_names(dir, temps), kBoard);
      EXPECT_EQ(temps[0] + temps[1], 0u) << "no temporary file left";
      if (!stall.in_index && stall.nth < 990) {
        EXPECT_NE(got_dat, fx.new_dat) << "the pass stopped";
      }
      // Every record changes: a pass stopped says after how many areas,
      // the figures so far follow, and then the diagnostic.
      size_t changed = new_records(got_dat, fx);
      std::string count = std::to_string(changed) + " of 8000 areas changed.\n";
      if (changed < 8000) {
        count = "Interrupted after " + std::to_string(changed) +
                " of 8000 areas.\n" + count;
      }
      std::string said = read_file(logs.file("said"));
      size_t at = said.find(" Done.\n\n" + count);
      EXPECT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find("Interrupted after") != std::string::npos,
                changed < 8000)
          << said;
      EXPECT_GT(said.find("\nInterrupted: the index and the Squish list"), at)
          << said;
    }
  }
}

const std::vector<std::string> kUndoneBoard = {"FIDONET.NA", "SQUISH.CFG",
                                               "SYSMSG.B01", "SYSMSG.BAK",
                                               "SYSMSG.DAT", "SYSMSG.IDX"};

// The index and the Squish list that a run changing no field leaves for the
// records `dat`, from the list `list`.
std::pair<std::string, std::string> fresh_run(const std::string& dat,
                                              const std::string& list) {
  TempDir dir;
  write_file(dir.file("SYSMSG.DAT"), dat);
  write_file(dir.file("SYSMSG.IDX"), "");
  write_file(dir.file("SQUISH.CFG"), list);
  RunResult r = run_binary(dir.path(), {"-cSYSMSG.DAT", "-sSQUISH.CFG"}, "y");
  EXPECT_EQ(r.status, 0) << r.errors;
  return {read_file(dir.file("SYSMSG.IDX")), read_file(dir.file("SQUISH.CFG"))};
}

// An undo killed among its records' writes or its index's: each record is
// the file's or the backup's, the index and the list are the old ones, and
// the file as it was is kept.  Killed among the records, the backup put
// back is still the newest (under the number above the file as it was),
// and the next --undo puts it back whole; killed at the index, the records
// were all back and the backups had their names, and the next --undo
// undoes the killed one, putting the file as it was before it back whole.
TEST(Kill, KilledUndosLoseNothing) {
  Fixture fx;
  std::mt19937 random(20261224);
  const int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    Stall stall = {
        round % 2 == 1,
        round % 2 == 1 ? 1 + int(random() % 43) : 1 + int(random() % 1000),
        true};
    SCOPED_TRACE("round " + std::to_string(round) +
                 (stall.in_index ? ", index write " : ", record write ") +
                 std::to_string(stall.nth));
    TempDir dir;
    fx.lay_out_undo(dir);
    pid_t pid = fx.stalled(dir, stall);
    kill(pid, SIGKILL);
    Outcome end = finish(pid);
    ASSERT_TRUE(end.signaled && end.signal == SIGKILL);

    std::string got = read_file(dir.file("SYSMSG.DAT"));
    ASSERT_EQ(got.size(), fx.new_dat.size());
    EXPECT_TRUE(pieces_match(got, fx.new_dat, fx.back, 512));
    if (stall.in_index) {
      EXPECT_TRUE(got == fx.back) << "records synced before the index";
    }
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(fx.new_dat));
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), fx.new_list);
    // The file as it was, and the backup put back, the newest.
    const char* kept = stall.in_index ? "SYSMSG.BAK" : "SYSMSG.B01";
    const char* newest = stall.in_index ? "SYSMSG.B01" : "SYSMSG.B02";
    EXPECT_TRUE(read_file(dir.file(kept)) == fx.new_dat);
    EXPECT_TRUE(read_file(dir.file(newest)) == fx.back);
    std::vector<std::string> names;
    size_t temps = 0;
    for (const std::string& n : list_folder(dir.path())) {
      if (n.find(".korvane-") != std::string::npos) {
        ++temps;
      } else {
        names.push_back(n);
      }
    }
    std::vector<std::string> board = kUndoneBoard;
    if (!stall.in_index) {
      board[3] = "SYSMSG.B02";
    }
    EXPECT_EQ(names, board);
    EXPECT_EQ(temps, 2u) << "the index's and the list's";

    RunResult again =
        run_binary(dir.path(), {"-cSYSMSG.DAT", "-sSQUISH.CFG", "--undo"}, "y");
    EXPECT_EQ(again.status, 0) << again.errors;
    const std::string& put_back = stall.in_index ? fx.new_dat : fx.back;
    EXPECT_TRUE(read_file(dir.file("SYSMSG.DAT")) == put_back);
    EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(put_back));
    EXPECT_EQ(read_file(dir.file("SQUISH.CFG")),
              fresh_run(put_back, fx.new_list).second);
    // Every version kept: the one killed halfway is the newest backup.
    EXPECT_TRUE(read_file(dir.file("SYSMSG.BAK")) == got);
    EXPECT_TRUE(read_file(dir.file("SYSMSG.B01")) ==
                (stall.in_index ? fx.back : fx.new_dat));
    EXPECT_TRUE(read_file(dir.file("SYSMSG.B02")) ==
                (stall.in_index ? fx.new_dat : fx.back));
    for (const std::string& n : list_folder(dir.path())) {
      EXPECT_EQ(n.find(".korvane-"), std::string::npos) << n;
    }
  }
}

// Ctrl-C, kill and a hangup during an undo stop it at a record boundary:
// the index and the Squish list are then those of the records as they
// stand, and the undo ends by the signal.
TEST(Kill, SignalsStopUndosWithTheIndexAndListInStep) {
  Fixture fx;
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  const Stall kStalls[] = {{false, 1, true},
                           {false, 500, true},
                           {false, 990, true},
                           {true, 20, true}};
  for (int sig : kSignals) {
    for (const Stall& stall : kStalls) {
      SCOPED_TRACE(std::string(strsignal(sig)) +
                   (stall.in_index ? ", index write " : ", record write ") +
                   std::to_string(stall.nth));
      TempDir dir;
      fx.lay_out_undo(dir);
      pid_t pid = fx.stalled(dir, stall);
      kill(pid, sig);
      Outcome end = finish(pid);
      EXPECT_TRUE(end.signaled && end.signal == sig) << "ended by the signal";

      std::string got = read_file(dir.file("SYSMSG.DAT"));
      ASSERT_EQ(got.size(), fx.new_dat.size());
      EXPECT_TRUE(pieces_match(got, fx.new_dat, fx.back, 512));
      auto [idx, list] = fresh_run(got, fx.new_list);
      EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), idx);
      EXPECT_EQ(read_file(dir.file("SYSMSG.IDX")), expected_index(got));
      EXPECT_EQ(read_file(dir.file("SQUISH.CFG")), list)
          << "the list of the records as they stand";
      EXPECT_TRUE(read_file(dir.file("SYSMSG.BAK")) == fx.new_dat);
      EXPECT_TRUE(read_file(dir.file("SYSMSG.B01")) == fx.back);
      EXPECT_EQ(list_folder(dir.path()), kUndoneBoard)
          << "no temporary file left";
      if (!stall.in_index && stall.nth < 990) {
        EXPECT_TRUE(got != fx.back) << "the undo stopped";
        EXPECT_TRUE(got != fx.new_dat) << "after some records";
      }
    }
  }
}

}  // namespace

namespace {

// The calls that change a file or a name: a kill is tried at each.
bool changes_files(FileOp op) {
  switch (op) {
    case FileOp::kWrite:
    case FileOp::kSync:
    case FileOp::kRename:
    case FileOp::kUnlink:
    case FileOp::kSetLength:
    case FileOp::kAllocate:
    case FileOp::kPermissions:
    case FileOp::kOwner:
    case FileOp::kClose:
    case FileOp::kHold:
      return true;
    default:
      return false;
  }
}

// The names of the board's files that a kill may leave, and the files.
const char* const kKept[] = {"SYSMSG.DAT", "SYSMSG.BAK", "SYSMSG.B01",
                             "SYSMSG.B02", "SYSMSG.B03", "SYSMSG.B04",
                             "SYSMSG.B05"};
using Kept = std::map<std::string, std::string>;
Kept kept_files(const TempDir& dir) {
  Kept kept;
  for (const char* name : kKept) {
    if (file_exists(dir.file(name))) {
      kept[name] = read_file(dir.file(name));
    }
  }
  return kept;
}
// Whether `bytes` is kept under one of the backups' names.
bool kept_as_backup(const Kept& kept, const std::string& bytes) {
  for (const auto& [name, file] : kept) {
    if (name != "SYSMSG.DAT" && file == bytes) {
      return true;
    }
  }
  return false;
}
// The newest backup kept: the .BAK, else the highest number.
std::string newest_kept(const Kept& kept) {
  auto bak = kept.find("SYSMSG.BAK");
  if (bak != kept.end()) {
    return bak->second;
  }
  return kept.rbegin()->first == "SYSMSG.DAT" ? "" : kept.rbegin()->second;
}

// Runs korvane in this process on `dir`, killed (SIGKILL) in a child at
// its `nth` call that changes files, or, with `nth` 0, whole, counting
// those calls.
int killed_at(const TempDir& dir, const std::vector<std::string>& args,
              int nth) {
  std::vector<std::string> full = {"korvane", "-c" + dir.file("SYSMSG.DAT"),
                                   "-s" + dir.file("SQUISH.CFG")};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<const char*> argv;
  for (const std::string& a : full) {
    argv.push_back(a.c_str());
  }
  auto run = [&](FaultEnv& env) {
    ScriptedKeys keys("y");
    CapturedOutput out;
    CapturedErrors err;
    return run_korvane(int(argv.size()), argv.data(), env);
  };
  if (nth == 0) {
    FaultEnv counting;
    int calls = 0;
    counting.before = [&](FileOp op, int, const char*) {
      calls += changes_files(op);
    };
    EXPECT_EQ(run(counting), 0);
    return calls;
  }
  int told[2];
  EXPECT_EQ(pipe(told), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    FaultEnv env;
    int calls = 0;
    env.before = [&](FileOp op, int, const char*) {
      if (changes_files(op) && ++calls == nth) {
        stall_until_signal(told[1]);
      }
    };
    run(env);
    ssize_t ignored = write(told[1], "-", 1);  // it never stalled
    (void)ignored;
    _exit(0);
  }
  char mark = 0;
  EXPECT_EQ(read(told[0], &mark, 1), 1);
  EXPECT_EQ(mark, '!') << "the run stalled where it was to";
  kill(pid, SIGKILL);
  Outcome end = finish(pid);
  EXPECT_TRUE(end.signaled && end.signal == SIGKILL);
  close(told[0]);
  close(told[1]);
  return 0;
}

// A -b run or an undo killed at each call that changes a file: the newest
// backup was once hidden (the old .BAK renamed to its number, the new one
// not yet in place), so that the next undo found none, or an undo killed
// after it kept the file left that copy as the newest backup, so that the
// next undo put back nothing.  Now the next undo puts back the backup the
// killed run was keeping (a -b run's copy of the file) or putting back,
// the file as it was before the killed run stays kept, and the killed
// run's temporary files go.  So for an undo of a backup --undo names
// beside a .BAK, which stays as it is once the undo is done.
TEST(Kill, AKillAtEveryFileOperationHidesNoBackup) {
  const std::string list = "EchoArea OLD MSG\\OLD \r\n";
  TempDir demo;
  copy_demo_board(demo);
  const std::string older = read_file(demo.file("SYSMSG.DAT"));  // .B01
  std::string old_bak = older;                                   // SYSMSG.BAK
  old_bak.replace(2 * 512, 6, "Older ");
  std::string dat = old_bak;  // the file before the killed run
  dat.replace(3 * 512, 6, "Latest");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a -b run", {"-b", "-rN", "-q", "-x100"}},
      {"an undo", {"--undo"}},
      {"an undo of a chosen one", {"--undo=B01"}},
  };
  for (const Case& c : cases) {
    bool undo = c.args[0].rfind("--undo", 0) == 0;
    bool chosen = c.args[0] == "--undo=B01";
    // The backup the undo puts back.
    const std::string& source = chosen ? older : old_bak;
    auto lay_out = [&](const TempDir& dir) {
      copy_demo_board(dir);
      write_file(dir.file("SYSMSG.DAT"), dat);
      write_file(dir.file("SYSMSG.BAK"), old_bak);
      write_file(dir.file("SYSMSG.B01"), older);
      write_file(dir.file("SQUISH.CFG"), list);
      write_file(dir.file("SQUISH.BAK"), "EchoArea OLDER MSG\\OLDER\r\n");
      write_file(dir.file("SQUISH.B01"), "EchoArea OLDEST MSG\\OLDEST\r\n");
    };
    std::string done;  // the file as the whole run leaves it
    int calls;
    {
      TempDir dir;
      lay_out(dir);
      calls = killed_at(dir, c.args, 0);
      done = read_file(dir.file("SYSMSG.DAT"));
      ASSERT_NE(done, dat);
    }
    ASSERT_GT(calls, 10);
    for (int nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE(std::string(c.name) + " killed at call " +
                   std::to_string(nth) + " of " + std::to_string(calls));
      TempDir dir;
      lay_out(dir);
      killed_at(dir, c.args, nth);
      Kept kill = kept_files(dir);
      const std::string& now = kill["SYSMSG.DAT"];
      EXPECT_TRUE(now.size() == dat.size() &&
                  pieces_match(now, dat, done, 512));
      // No version is lost: the file as it was, and every backup.
      if (!chosen) {
        EXPECT_EQ(kill["SYSMSG.B01"], older);
      }
      EXPECT_TRUE(kept_as_backup(kill, older));
      EXPECT_TRUE(kept_as_backup(kill, old_bak));
      EXPECT_TRUE(now == dat || kept_as_backup(kill, dat));
      // A -b run's records change only once its backup is the newest, an
      // undo's only once the backup it puts back is.
      if (!undo && now != dat) {
        EXPECT_EQ(kill["SYSMSG.BAK"], dat);
      }
      if (undo && now != dat && now != done) {
        EXPECT_TRUE(newest_kept(kill) == source)
            << "killed among its records, the backup put back is the newest";
      }

      RunResult again = run_binary(
          dir.path(), {"-cSYSMSG.DAT", "-sSQUISH.CFG", "--undo"}, "y");
      EXPECT_EQ(again.status, 0) << again.errors;
      Kept next = kept_files(dir);
      bool missing = kill.count("SYSMSG.BAK") == 0;
      EXPECT_EQ(again.errors.find("\nSYSMSG.BAK is missing; ") == 0, missing)
          << again.errors;
      if (!undo) {
        if (kill["SYSMSG.BAK"] == dat) {
          EXPECT_TRUE(next["SYSMSG.DAT"] == dat) << "the original back";
        } else {
          // Killed before its backup took the name, the run had changed
          // nothing: the next undo puts back the newest backup there.
          EXPECT_TRUE(now == dat);
          EXPECT_TRUE(next["SYSMSG.DAT"] == old_bak);
        }
      } else if (kill["SYSMSG.BAK"] == dat) {
        // Killed once its backups had their names: its records were all
        // back, and the next undo undoes it.
        EXPECT_TRUE(now == done);
        EXPECT_TRUE(next["SYSMSG.DAT"] == dat);
      } else if (kill["SYSMSG.BAK"] == old_bak) {
        // Killed while the .BAK still had its name (a chosen one may wait
        // under its number above the others), the undo had changed no
        // record.
        EXPECT_TRUE(now == dat);
        EXPECT_TRUE(next["SYSMSG.DAT"] == old_bak);
      } else {
        EXPECT_TRUE(next["SYSMSG.DAT"] == source)
            << "the backup the killed undo was putting back";
      }
      EXPECT_TRUE(kept_as_backup(next, dat) || next["SYSMSG.DAT"] == dat)
          << "the file as it was before the killed run stays kept";
      EXPECT_TRUE(kept_as_backup(next, old_bak));
      EXPECT_TRUE(next["SYSMSG.DAT"] == older || kept_as_backup(next, older));
      EXPECT_TRUE(next["SYSMSG.DAT"] == now || kept_as_backup(next, now));
      for (const std::string& n : list_folder(dir.path())) {
        EXPECT_TRUE(n.find(".korvane-") == std::string::npos ||
                    n.rfind("SQUISH.BAK", 0) == 0)
            << n << " left where the next run does not remove it";
      }
    }
  }
}

}  // namespace
