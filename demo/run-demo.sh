#!/bin/sh
# Runs korvane's main job on the bundled demo board, in a scratch folder so
# the bundled files stay as they are, and shows what it wrote.
#   demo/run-demo.sh [path/to/korvane]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
korvane=${1:-$here/../build/korvane}
case $korvane in /*) ;; *) korvane=$PWD/$korvane ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-demo.XXXXXX")
cp "$here/SYSMSG.DAT" "$here/SYSMSG.IDX" "$here/FIDONET.NA" "$work/"
cd "$work"
echo "Demo board copied to $work; answering y at the prompt."
status=0
printf y | "$korvane" -cSYSMSG.DAT -dFIDONET.NA -rN -q -sSQUISH.CFG || status=$?
echo
echo "Exit status: $status"
echo
echo "--- SQUISH.CFG written:"
cat SQUISH.CFG
echo "--- SYSMSG.IDX rebuilt ($(wc -c < SYSMSG.IDX) bytes):"
od -A d -t x1 SYSMSG.IDX | head -12
exit "$status"
