#!/bin/sh
# Runs korvane's main job on the bundled demo board, in a scratch folder so
# the bundled files stay as they are, shows what it wrote, and removes the
# scratch folder again.
#   demo/run-demo.sh [path/to/korvane]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
korvane=${1:-$here/../build/korvane}
case $korvane in /*) ;; *) korvane=$PWD/$korvane ;; esac
# A run as root works only in folders that root owns and nobody else can
# write, which /tmp (and a TMPDIR there) is not: as root, the scratch folder
# goes under /run.
base=${TMPDIR:-/tmp}
if [ "$(id -u)" = 0 ]; then
  base=/run
fi
work=$(mktemp -d "$base/korvane-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/SYSMSG.DAT" "$here/SYSMSG.IDX" "$here/FIDONET.NA" "$work/"
cd "$work"
echo "The demo board's areas:"
"$korvane" -cSYSMSG.DAT -l
echo
echo "Filling it from FIDONET.NA, answering y at the prompt:"
status=0
printf y | "$korvane" -cSYSMSG.DAT -dFIDONET.NA -rN -q -sSQUISH.CFG || status=$?
echo
echo "Exit status: $status"
echo
echo "--- The areas afterwards:"
"$korvane" -cSYSMSG.DAT -l
echo "--- SQUISH.CFG written:"
cat SQUISH.CFG
echo "--- SYSMSG.IDX rebuilt: $(wc -c < SYSMSG.IDX) bytes, 22 per area"
echo "(the scratch folder $work is removed now)"
exit "$status"
