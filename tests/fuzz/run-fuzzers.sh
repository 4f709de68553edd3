#!/usr/bin/env bash
# Runs each fuzz target for a while, seeded from the project's own fixtures.
#   tests/fuzz/run-fuzzers.sh [seconds per target] [fuzz build folder]
# A crash stops the script with its input saved under the work folder; turn
# every such input into a regression test.
set -euo pipefail
seconds=${1:-30}
build=$(cd "${2:-build-fuzz}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/korvane-fuzz.XXXXXX")}
echo "fuzz work folder: $work"

seed() {  # $1 = target, then name=bytes-file pairs
  local dir="$work/corpus/$1"
  mkdir -p "$dir"
  shift
  for f in "$@"; do cp "$f" "$dir/"; done
}

mkdir -p "$work/seeds"
printf -- '-cSYSMSG.DAT\0-dFIDONET.NA\0-rN\0-q\0-sSQUISH.CFG' > "$work/seeds/args1"
printf -- '-cSYSMSG.DAT\0-uMonkey Business\0-aMONKEY_BUS\0-q\0-f\0-gpv\0-x200' > "$work/seeds/args2"
printf -- 'x\0-b\0-Csysmsg.dat\0-x70000\0-e-1' > "$work/seeds/args3"
head -c 520 "$root/demo/SYSMSG.DAT" > "$work/seeds/record"
{ printf '\x1f'; cat "$root/demo/SYSMSG.DAT"; printf '\xff\xfe'; cat "$root/demo/FIDONET.NA";
  printf '\xff\xfe'; cat "$root/demo/SYSMSG.IDX"; } > "$work/seeds/run1"
{ printf '\x57'; head -c 1200 "$root/demo/SYSMSG.DAT"; printf '\xff\xfe'; printf 'GENERAL General\n'; } > "$work/seeds/run2"

# Three areas (attributes, extra, number, tag and path picks), then a list.
{ printf '\x03\x41\x00\x02\x00\x01\x01\x02\x00\x01\x00\x00\x02\x01\x02\x05\x00\x04\x01'
  printf '; areas\r\nEchoArea LORA MSG\\A -$ -$m5 1:2/3 ; links\r\n'
  printf 'NetArea NETMAIL msg\\a\\ /F\nEchoArea A.B X\r\n\x1a\r\nEchoArea lora X\r\n'; } > "$work/seeds/squish1"

# Three areas (attributes, extra, number, tag, path and text picks), then an
# operator's file with links, defaults, an include and a CommentChar.
{ printf '\x03\x41\x00\x01\x00\x01\x01\x01\x02\x00\x02\x00\x00\x03\x02\x01\x00\x03\x00\x00\x00'
  printf '# areas\r\nEchoAreaDefaults -b Jam -p 9\r\ninclude inc\r\n'
  printf 'EchoArea lora /old -b Msg 2:5020/1 -d "old"\t# links\r\n'
  printf 'NetmailArea NetMail /srv/board/MSG/B -b Msg\r\nCommentChar ;\r\n'
  printf 'EchoArea PASS Passthrough 2:5020/1 ; x\r\n'; } > "$work/seeds/fidoconfig1"

seed fuzz_cli "$work/seeds/args1" "$work/seeds/args2" "$work/seeds/args3"
seed fuzz_desclist "$root/demo/FIDONET.NA"
seed fuzz_rules "$work/seeds/record"
seed fuzz_run "$work/seeds/run1" "$work/seeds/run2"
seed fuzz_squish "$work/seeds/squish1"
seed fuzz_fidoconfig "$work/seeds/fidoconfig1"

for target in fuzz_cli fuzz_desclist fuzz_rules fuzz_run fuzz_squish \
    fuzz_fidoconfig; do
  mkdir -p "$work/artifacts/$target"
  log="$work/$target.log"
  if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$target/" -max_len=65536 \
      "$work/corpus/$target" > "$log" 2>&1; then
    tail -40 "$log"
    echo "$target: FAILED, input saved in $work/artifacts/$target/"
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  echo "$target: $runs executions in ${seconds}s, no crash"
done
