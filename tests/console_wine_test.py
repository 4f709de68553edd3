#!/usr/bin/env python3
"""The Windows console key read, through Wine's console.

Wine gives a program started on a pseudo-terminal a console: the tool then
reads its key with ReadConsoleInputW, echoes it, shows the question on
CONOUT$ when its standard output is redirected, and takes Ctrl-C at the
prompt as a console control event.  Wine rewrites what the console shows
(escape sequences, CR CR LF), so the screen is searched loosely; files and
exit statuses are compared exactly, against a run of the same build that
gets its answer from a pipe.

  console_wine_test.py KORVANE_EXE DEMO_DIR WINE_SCRIPT WINE_PREFIX CASE

CASE is one of the names in CASES.  Status 0: passed; 77: skipped (the
reason is printed); anything else: failed.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77
# No Wine run may take longer than this: a hang fails the case.
RUN_LIMIT = 30.0
# How long Ctrl-C is given to end the run before it counts as not delivered.
CTRL_C_LIMIT = 10.0
# Wine reports a Windows exit status to the host by its low byte.
STATUS_CONTROL_C_EXIT = 0xC000013A & 0xFF

BOARD = ("SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA")
ARGS = ["-cSYSMSG.DAT", "-dFIDONET.NA", "-rN", "-q", "-sSQUISH.CFG"]
QUESTION = "Okay to continue?"


class Skip(Exception):
    pass


class Failure(Exception):
    pass


def check(case, condition, what):
    if not condition:
        raise Failure(f"{case}: {what}")


def folder_bytes(folder):
    """Every file in `folder`, by name, with its bytes."""
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def scratch_board(demo, base):
    folder = tempfile.mkdtemp(prefix="board.", dir=base)
    for name in BOARD:
        shutil.copy(os.path.join(demo, name), folder)
    return folder


def screen_text(raw):
    """What a terminal shows of `raw`, roughly: cursor moves forward as
    spaces, the other escape sequences and the carriage returns left out."""
    text = raw.decode("utf-8", "replace")
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)", "", text)
    text = re.sub(r"\x1b\[[0-9;?]*[ -/]*[@-~]", "", text)
    text = re.sub(r"\x1b[()][0-9A-Za-z]", "", text)
    return text.replace("\r", "")


def no_space(text):
    return "".join(text.split())


def wine_command(settings, args):
    return ["sh", settings["script"], "run", settings["prefix"],
            settings["exe"]] + args


def piped_run(settings, folder, answer):
    """The tool in `folder` with `answer` on a pipe as its standard input, no
    terminal anywhere: its status and standard output."""
    out_path = os.path.join(settings["base"], "piped.out")
    with open(out_path, "wb") as out:
        done = subprocess.run(wine_command(settings, ARGS), cwd=folder,
                              input=answer, stdout=out,
                              stderr=subprocess.DEVNULL,
                              start_new_session=True, timeout=RUN_LIMIT)
    with open(out_path, "rb") as f:
        return done.returncode, f.read()


class PtyRun:
    """The tool in `folder` on a pseudo-terminal of its own (standard input,
    output and error), or with standard output to the file `out_path`."""

    def __init__(self, settings, folder, out_path=None):
        self.seen = b""
        self.status = None
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                # Wide enough that no line of the tool's wraps.
                fcntl.ioctl(0, termios.TIOCSWINSZ,
                            struct.pack("HHHH", 50, 200, 0, 0))
                os.chdir(folder)
                if out_path is not None:
                    out = os.open(out_path,
                                  os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                    os.dup2(out, 1)
                    os.close(out)
                command = wine_command(settings, ARGS)
                os.execvp(command[0], command)
            finally:
                os._exit(127)
        self.pid = pid
        self.fd = fd

    def text(self):
        return screen_text(self.seen)

    def _read(self, until):
        """Reads the terminal until `until()` holds, it closes, or the run's
        time is up: whether `until()` held."""
        deadline = self.started + RUN_LIMIT
        while not until():
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.fd], [], [], min(left, 0.2))
            if ready:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:  # EIO: the terminal's other side is closed
                    data = b""
                if not data:
                    return until()
                self.seen += data
        return True

    def wait_for(self, text):
        return self._read(lambda: text in self.text())

    def console_took_terminal(self):
        """Waits for Wine's console to set the terminal's modes (no echo):
        a key typed before that is echoed by the terminal itself as well."""
        return self._read(
            lambda: not termios.tcgetattr(self.fd)[3] & termios.ECHO)

    def type(self, keys):
        os.write(self.fd, keys)

    def ended(self, limit=None):
        """Waits up to `limit` seconds (the run's own limit at most) for the
        run to end: its status, or None while it goes on."""
        if self.status is not None:
            return self.status
        deadline = self.started + RUN_LIMIT
        if limit is not None:
            deadline = min(deadline, time.monotonic() + limit)
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
                self._drain()  # what it showed last
                return self.status
            if time.monotonic() >= deadline:
                return None
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:
                    pass

    def _drain(self):
        while True:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if not ready:
                return
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            self.seen += data

    def kill(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.status = "killed"

    def close(self):
        self.kill()
        os.close(self.fd)


def start_at_prompt(case, settings, folder, out_path=None):
    """A run on a pseudo-terminal that shows the question there, once Wine's
    console has taken the terminal."""
    run = PtyRun(settings, folder, out_path)
    asked = run.wait_for(QUESTION)
    # A console rewrites what it shows, and sets the terminal's modes.
    rewritten = b"\x1b[" in run.seen or b"\r\r\n" in run.seen
    took = not termios.tcgetattr(run.fd)[3] & termios.ECHO
    if not rewritten and not took:
        run.close()
        raise Skip(f"{case}: Wine gave the program no console on the "
                   f"pseudo-terminal (nothing it showed was rewritten, the "
                   f"terminal's echo was left on); it showed "
                   f"{run.seen[-300:]!r}")
    if not asked:
        run.close()
        raise Failure(f"{case}: no question on the terminal within "
                      f"{RUN_LIMIT:.0f} s; it showed {run.seen[-500:]!r}")
    if not run.console_took_terminal():
        run.close()
        raise Failure(f"{case}: the terminal still echoed what is typed "
                      f"{RUN_LIMIT:.0f} s after the start")
    return run


def finish(case, run):
    status = run.ended()
    if status is None:
        run.close()
        raise Failure(f"{case}: no end within {RUN_LIMIT:.0f} s; it showed "
                      f"{run.text()[-500:]!r}")
    return status


def echoed_after_question(text, key):
    return re.search(re.escape(QUESTION) + r" ?" + re.escape(key) + r"\n",
                     text) is not None


def typed_yes(case, settings):
    """y typed on the console: the run goes on, as the piped y does."""
    expected_folder = scratch_board(settings["demo"], settings["base"])
    status, expected_out = piped_run(settings, expected_folder, b"y")
    check(case, status == 0, f"the piped y gave status {status}")
    expected = folder_bytes(expected_folder)

    folder = scratch_board(settings["demo"], settings["base"])
    run = start_at_prompt(case, settings, folder)
    run.type(b"y")
    status = finish(case, run)
    text = run.text()
    run.close()
    check(case, status == 0, f"status {status}, not 0; it showed {text!r}")
    check(case, echoed_after_question(text, "y"),
          f"no y echoed after the question; it showed {text!r}")
    check(case, folder_bytes(folder) == expected,
          "the files differ from those the piped y gives: "
          f"{sorted(folder_bytes(folder))} against {sorted(expected)}")
    # The tally, the last lines the piped run wrote, shows on the console.
    tally = expected_out.decode("utf-8").rstrip("\n").split("\n")[-4:]
    for line in tally:
        check(case, no_space(line) in no_space(text),
              f"the tally line {line!r} is not on the terminal, which "
              f"showed {text!r}")


def typed_no(case, settings):
    """n typed on the console: nothing changes."""
    folder = scratch_board(settings["demo"], settings["base"])
    before = folder_bytes(folder)
    run = start_at_prompt(case, settings, folder)
    run.type(b"n")
    status = finish(case, run)
    text = run.text()
    run.close()
    check(case, status == 1, f"status {status}, not 1; it showed {text!r}")
    check(case, echoed_after_question(text, "n"),
          f"no n echoed after the question; it showed {text!r}")
    check(case, "Operation aborted." in text,
          f"no \"Operation aborted.\" on the terminal; it showed {text!r}")
    check(case, folder_bytes(folder) == before,
          f"the files changed: {sorted(folder_bytes(folder))}")


def output_redirected(case, settings):
    """Standard output to a file, the console as standard input: the
    question shows on the console, the key is read and echoed there, and
    the file gets what a piped run's standard output gets."""
    expected_folder = scratch_board(settings["demo"], settings["base"])
    status, expected_out = piped_run(settings, expected_folder, b"y")
    check(case, status == 0, f"the piped y gave status {status}")
    expected = folder_bytes(expected_folder)

    folder = scratch_board(settings["demo"], settings["base"])
    out_path = os.path.join(settings["base"], "redirected.out")
    run = start_at_prompt(case, settings, folder, out_path)
    run.type(b"y")
    status = finish(case, run)
    text = run.text()
    run.close()
    with open(out_path, "rb") as f:
        out = f.read()
    check(case, status == 0, f"status {status}, not 0; it showed {text!r}")
    check(case, echoed_after_question(text, "y"),
          f"no y echoed after the question; it showed {text!r}")
    check(case, out == expected_out,
          "standard output differs from the piped run's: "
          f"{out[-300:]!r} against {expected_out[-300:]!r}")
    check(case, folder_bytes(folder) == expected,
          "the files differ from those the piped y gives: "
          f"{sorted(folder_bytes(folder))} against {sorted(expected)}")


def ctrl_c(case, settings):
    """Ctrl-C at the prompt: held, the temporary files the checks made
    removed, and the run ended with STATUS_CONTROL_C_EXIT."""
    folder = scratch_board(settings["demo"], settings["base"])
    before = folder_bytes(folder)
    run = start_at_prompt(case, settings, folder)
    at_prompt = sorted(os.listdir(folder))
    run.type(b"\x03")
    status = run.ended(CTRL_C_LIMIT)
    if status is None:
        # Still waiting for a key: a key tells whether the control event
        # was noted (the run then ends by it) or never came.
        run.type(b"n")
        status = finish(case, run)
        text = run.text()
        run.close()
        if status == 1 and "Operation aborted." in text:
            raise Skip(f"{case}: Wine did not deliver Ctrl-C (\\x03 typed "
                       f"on the terminal) as a console control event: the "
                       f"run still waited for a key {CTRL_C_LIMIT:.0f} s "
                       f"later")
        raise Failure(f"{case}: Ctrl-C did not end the wait for a key; "
                      f"after a further n the status was {status}; it "
                      f"showed {text!r}")
    text = run.text()
    run.close()
    if status == 1 and "Operation aborted." in text:
        raise Skip(f"{case}: Wine passed Ctrl-C (\\x03) on as a key, not as "
                   f"a console control event")
    check(case, status == STATUS_CONTROL_C_EXIT,
          f"status {status}, not {STATUS_CONTROL_C_EXIT} "
          f"(STATUS_CONTROL_C_EXIT's low byte); it showed {text!r}")
    check(case, "Operation aborted." not in text,
          f"Ctrl-C was taken for an answer; it showed {text!r}")
    check(case, len(at_prompt) > len(before),
          f"no temporary files at the prompt: {at_prompt}")
    check(case, folder_bytes(folder) == before,
          f"the files are not as they were: {sorted(folder_bytes(folder))}"
          f" (at the prompt: {at_prompt})")


CASES = {
    "typed_yes": typed_yes,
    "typed_no": typed_no,
    "output_redirected": output_redirected,
    "ctrl_c": ctrl_c,
}


def main(argv):
    if len(argv) != 6 or argv[5] not in CASES:
        print(f"usage: {argv[0]} KORVANE_EXE DEMO_DIR WINE_SCRIPT "
              f"WINE_PREFIX {'|'.join(CASES)}", file=sys.stderr)
        return 2
    case = argv[5]
    base = tempfile.mkdtemp(prefix=f"korvane-console-{case}.")
    settings = {"exe": argv[1], "demo": argv[2], "script": argv[3],
                "prefix": argv[4], "base": base}
    started = time.monotonic()
    try:
        CASES[case](case, settings)
    except Skip as skip:
        print(f"SKIPPED {skip}")
        return SKIP
    except Failure as failure:
        print(f"FAILED {failure}")
        return 1
    except subprocess.TimeoutExpired:
        print(f"FAILED {case}: the piped run took over {RUN_LIMIT:.0f} s")
        return 1
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print(f"passed {case} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
