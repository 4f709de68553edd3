#!/bin/sh
# Runs Windows binaries built here under Wine, for ctest, in a Wine prefix
# of the build folder's own, with Wine's own messages left out:
#   tools/wine-tests.sh start PREFIX           makes the prefix the first
#       time (some seconds), then starts one wineserver that stays until stop,
#       so that each test does not start its own
#   tools/wine-tests.sh run PREFIX PROGRAM ARGS...
#   tools/wine-tests.sh stop PREFIX
# The tests' CMake code (tests/CMakeLists.txt) makes start and stop a ctest
# fixture of every test, and run their emulator.
set -eu
what=$1
WINEPREFIX=$2
shift 2
export WINEPREFIX WINEDEBUG=-all
# Wine names the host's files in the locale's character set, so a name
# beyond ASCII ("Ärger €.dat") needs a UTF-8 locale, whichever the user's
# own is (a login without LANG has none).
export LC_ALL=C.UTF-8
# No window, no Gecko or Mono installer when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
case $what in
  start)
    # Neither the server nor Wine's own services (services.exe, plugplay,
    # ...), which the first program starts and which stay as long as the
    # server, may keep a descriptor of ctest's: ctest would wait for them
    # to close a test's output.  So they are started here, on /dev/null.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      wine wineboot --init </dev/null >/dev/null 2>&1
    fi
    # Status 2: a server for this prefix runs already, which will do.
    wineserver -p </dev/null >/dev/null 2>&1 || [ $? -eq 2 ]
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  run)
    exec wine "$@"
    ;;
  stop)
    wineserver -k || true
    ;;
  *)
    echo "usage: $0 start|run|stop PREFIX [PROGRAM ARGS...]" >&2
    exit 2
    ;;
esac
