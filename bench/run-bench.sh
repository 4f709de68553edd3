#!/usr/bin/env bash
# Benchmark: the all-areas pass over 32,767 area records against lists of
# 1,000, 10,000 and 100,000 lines, standard output to a file, compared with
# simply reading the same bytes (configuration file and list) once.
#   bench/run-bench.sh [build folder]     (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
areas=32767
runs=5
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# Best of $runs, in milliseconds, of the command given.
best_ms() {
  local best=""
  for _ in $(seq "$runs"); do
    "$@" prepare
    local t0 t1
    t0=$(now); "$@" run; t1=$(now)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

board_run() {  # $1 = lines, $2 = prepare|run
  local dir="$work/$1"
  case $2 in
    prepare) cp "$dir/orig/SYSMSG.DAT" "$dir/orig/SYSMSG.IDX" "$dir/" ;;
    run) (cd "$dir" && printf y | "$build/korvane" -cSYSMSG.DAT -dorig/FIDONET.NA \
            -q -rN > "$dir/stdout") || { echo "korvane failed" >&2; exit 1; } ;;
  esac
}

read_once() {  # $1 = lines, $2 = prepare|run
  local dir="$work/$1"
  case $2 in
    prepare) : ;;
    run) cat "$dir/orig/SYSMSG.DAT" "$dir/orig/FIDONET.NA" > /dev/null ;;
  esac
}

printf '%-8s %10s %10s %10s %8s\n' lines list_bytes run_ms read_ms ratio
for lines in 1000 10000 100000; do
  mkdir -p "$work/$lines/orig"
  "$build/make_board" big "$work/$lines/orig" "$areas" "$lines"
  run=$(best_ms board_run "$lines")
  read=$(best_ms read_once "$lines")
  [ "$read" -gt 0 ] || read=1
  bytes=$(wc -c < "$work/$lines/orig/FIDONET.NA")
  ratio=$(awk -v a="$run" -v b="$read" 'BEGIN { printf "%.1f", a / b }')
  printf '%-8s %10s %10s %10s %8s\n' "$lines" "$bytes" "$run" "$read" "$ratio"
  found=$(grep -c ' <- ' "$work/$lines/stdout" || true)
  echo "         descriptions found: $found of $areas areas"
done
