#!/usr/bin/env bash
# Benchmark: the all-areas pass over 32,767 area records against lists of
# 1,000, 10,000 and 100,000 lines, next to the floor, which is reading what a
# run must read (the configuration file twice, the list once) and writing a
# new index, all from the page cache.
#   bench/run-bench.sh [build folder]     (default: build; a Release build)
#
# Every time is the best of three.  A run gets fresh copies of SYSMSG.DAT and
# SYSMSG.IDX before it, untimed; the floor reads the same files right after a
# run, so both find them in the page cache and neither is warmed up otherwise.
# A second floor adds what a run cannot do without when every record
# changes, as here: writing the configuration file back and syncing it to
# disk (dd conv=fsync); on a slow disk that sync outweighs all the rest.
# Peak resident memory comes from one more run under /usr/bin/time, whose
# output is also checked for the descriptions found; it is shown against the
# bound of the list's size and 6 MiB.
set -euo pipefail
export LC_ALL=C  # a decimal point, not a comma, in $EPOCHREALTIME
build=$(cd "${1:-build}" && pwd)
areas=32767
tries=3
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

for tool in korvane make_board; do
  if [ ! -x "$build/$tool" ]; then
    echo "no $build/$tool: build the project first" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is needed for the peak memory" >&2
  exit 1
fi

# Times are read from bash's own clock in microseconds, ${EPOCHREALTIME/./},
# in place: $(...) around it would start a subshell inside the timed span.
if [ -z "${EPOCHREALTIME:-}" ]; then
  echo "bash 5 or later is needed for its clock" >&2
  exit 1
fi

# Prints microseconds as milliseconds with three decimals.
ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# Untimed, before each run: the files a run changes, as generated, and no
# index from the floor, whose copy then makes a new file as the run does.
fresh_copies() {  # $1 = board folder
  cp "$1/orig/SYSMSG.DAT" "$1/orig/SYSMSG.IDX" "$1/"
  rm -f "$1/floor.IDX"
  cp "$1/orig/SYSMSG.DAT" "$1/synced.DAT"
}

the_run() {  # $1 = board folder
  (cd "$1" && printf y | "$build/korvane" -cSYSMSG.DAT -dFIDONET.NA -q -rN \
    > /dev/null)
}

the_floor() {  # $1 = board folder
  (cd "$1" && cat SYSMSG.DAT FIDONET.NA SYSMSG.DAT > /dev/null &&
    cp SYSMSG.IDX floor.IDX)
}

# The floor and the one write a run cannot do without when every record
# changes, as here: the configuration file written back in place and
# synced to disk.  Shown beside the floor, to tell the disk's share.
the_synced_floor() {  # $1 = board folder
  the_floor "$1" &&
    dd if="$1/SYSMSG.DAT" of="$1/synced.DAT" bs=1M conv=notrunc,fsync \
      status=none
}

printf '%8s %10s %10s %10s %7s %10s %7s %10s %10s\n' lines list_bytes \
  floor_ms run_ms ratio synced_ms ratio peak_KiB bound_KiB
for lines in 1000 10000 100000; do
  dir="$work/$lines"
  mkdir -p "$dir/orig"
  "$build/make_board" big "$dir/orig" "$areas" "$lines"
  cp "$dir/orig/FIDONET.NA" "$dir/"
  bytes=$(wc -c < "$dir/FIDONET.NA")

  best_run=""
  best_floor=""
  best_synced=""
  for _ in $(seq "$tries"); do
    fresh_copies "$dir"
    t0=${EPOCHREALTIME/./}
    if ! the_run "$dir"; then
      echo "korvane failed on the $lines-line list" >&2
      exit 1
    fi
    t1=${EPOCHREALTIME/./}
    the_floor "$dir"
    t2=${EPOCHREALTIME/./}
    fresh_copies "$dir"
    t3=${EPOCHREALTIME/./}
    the_synced_floor "$dir"
    t4=${EPOCHREALTIME/./}
    run=$((t1 - t0))
    floor=$((t2 - t1))
    synced=$((t4 - t3))
    if [ -z "$best_run" ] || [ "$run" -lt "$best_run" ]; then best_run=$run; fi
    if [ -z "$best_floor" ] || [ "$floor" -lt "$best_floor" ]; then
      best_floor=$floor
    fi
    if [ -z "$best_synced" ] || [ "$synced" -lt "$best_synced" ]; then
      best_synced=$synced
    fi
  done

  fresh_copies "$dir"
  (cd "$dir" && printf y | /usr/bin/time -f %M -o "$dir/peak" \
    "$build/korvane" -cSYSMSG.DAT -dFIDONET.NA -q -rN > "$dir/stdout")
  peak=$(tail -n 1 "$dir/peak")
  bound=$((bytes / 1024 + 6 * 1024))
  found=$(grep -c ' <- ' "$dir/stdout" || true)

  ratio=$(awk -v a="$best_run" -v b="$best_floor" \
    'BEGIN { printf "%.1f", a / b }')
  synced_ratio=$(awk -v a="$best_run" -v b="$best_synced" \
    'BEGIN { printf "%.1f", a / b }')
  verdict="within"
  if [ "$peak" -gt "$bound" ]; then verdict="OVER"; fi
  printf '%8s %10s %10s %10s %7s %10s %7s %10s %10s %s\n' "$lines" \
    "$bytes" "$(ms "$best_floor")" "$(ms "$best_run")" "$ratio" \
    "$(ms "$best_synced")" "$synced_ratio" "$peak" "$bound" "$verdict"
  echo "         descriptions found: $found of $areas areas"
done
