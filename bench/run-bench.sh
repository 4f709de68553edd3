#!/usr/bin/env bash
# Benchmark: the all-areas pass (-d -q -rN, every record changed) over
# 32,767 generated area records (16 MiB) against lists of 1,000, 10,000 and
# 100,000 lines, each beside the least that such a run could cost:
#
#   in memory (the board in a tmpfs folder) against the read floor:
#     cat SYSMSG.DAT LIST SYSMSG.DAT > /dev/null, and SYSMSG.IDX copied to
#     a new file, as a run makes a new index;
#   on disk (the board in a folder on a real disk) against the durable
#     floor: the read floor, the records written back in place and synced
#     (dd conv=notrunc,fsync), and the index copied to a temporary file,
#     synced, renamed over SYSMSG.IDX and its folder synced, which is what
#     a run must do before it may say " Done.".
#
#   bench/run-bench.sh [--big] [--against FOLDER] [--tries N] [build folder]
#                                               (default: build, Release)
#
# --against names a second build folder (another commit, built the same
# way): its korvane is timed beside this one's, run for run, on the same
# boards, and the two times and their ratio are printed as well.  Its runs
# must make the very bytes this build's runs make.
#
# Every time is the best of five, or of N with --tries N: on a machine
# shared with other work, more tries find a quieter moment.  Before each
# timed run the board gets fresh copies of SYSMSG.DAT (written over in
# place, as a board's file sits) and SYSMSG.IDX, untimed and synced, so
# that every run changes every record and starts with the disk idle; the
# floor reads the same files right after the run, so both find them in the
# page cache.
#
# Every timed run's records and index are compared with those of a checked
# run made first: its exit status, the " Done." of its index, the number of
# descriptions found and that every record changed.  A broken build fails
# the benchmark instead of making a fast, meaningless number.
#
# Peak resident memory comes from that checked run under /usr/bin/time and
# is shown against its bound: the configuration file's size and 8 MiB.
# With --big, one more checked run against a list of 1,800,000 lines
# (about 163 MB) shows the same at a size where holding the list would not
# fit.
#
# Targets, printed beside the numbers: in memory at most 1.5 times the read
# floor, on disk at most 1.1 times the durable floor, ten times the lines at
# most ten times the time, and with --against at most 1.3 times the second
# build's time.  The script reports; it fails only when a run is wrong or
# cannot be made.
set -euo pipefail
shopt -s inherit_errexit  # and in $(...) too
export LC_ALL=C  # a decimal point, not a comma, in $EPOCHREALTIME

usage() {
  echo "usage: $0 [--big] [--against FOLDER] [--tries N] [build folder]" >&2
  exit 2
}
big=no
build_arg=build
against_arg=""
tries=5
while [ $# -gt 0 ]; do
  case $1 in
    --big) big=yes ;;
    --against)
      [ $# -ge 2 ] || usage
      against_arg=$2
      shift
      ;;
    --tries)
      [ $# -ge 2 ] && [[ $2 =~ ^[1-9][0-9]*$ ]] || usage
      tries=$2
      shift
      ;;
    -*) usage ;;
    *) build_arg=$1 ;;
  esac
  shift
done
build=$(cd "$build_arg" && pwd)
against=""
if [ -n "$against_arg" ]; then
  against=$(cd "$against_arg" && pwd)
fi
areas=32767
sizes=(1000 10000 100000)
big_lines=1800000
max_mem_ratio=1.5
max_disk_ratio=1.1
max_growth=10
max_against_ratio=1.3

for tool in korvane make_board; do
  if [ ! -x "$build/$tool" ]; then
    echo "no $build/$tool: build the project first" >&2
    exit 1
  fi
done
if [ -n "$against" ] && [ ! -x "$against/korvane" ]; then
  echo "no $against/korvane: build the second commit first" >&2
  exit 1
fi
if [ -n "$against" ] && [ "$against" = "$build" ]; then
  echo "--against names the build folder itself" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is needed for the peak memory (apt-get install time)" >&2
  exit 1
fi
# Times are read from bash's own clock in microseconds, ${EPOCHREALTIME/./},
# in place: $(...) around it would start a subshell inside the timed span.
if [ -z "${EPOCHREALTIME:-}" ]; then
  echo "bash 5 or later is needed for its clock" >&2
  exit 1
fi

script_start=${EPOCHREALTIME/./}
fstype() { df --output=fstype "$1" | tail -n 1; }

# The two scratch folders: one in memory, one on a real disk.  The disk one
# goes under $TMPDIR (or /tmp), else under the build folder when that is
# tmpfs too.
mem_root=""
disk_root=""
mounted=""
trap '[ -z "$mounted" ] || umount "$mounted"; rm -rf "$mem_root" "$disk_root"' EXIT
if [ "$(id -u)" = 0 ]; then
  # A run as root works only in folders that root owns and nobody else can
  # write, which /dev/shm and /tmp are not: as root, the in-memory board
  # goes on a tmpfs of its own, mounted in the build folder, and the one on
  # disk in the build folder.
  mem_root=$(mktemp -d "$build/korvane-bench-mem.XXXXXX")
  mount -t tmpfs -o size=2g,mode=0700 korvane-bench "$mem_root"
  mounted=$mem_root
  disk_root=$(mktemp -d "$build/korvane-bench.XXXXXX")
else
  mem_root=$(mktemp -d /dev/shm/korvane-bench.XXXXXX)
  disk_root=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench.XXXXXX")
fi
if [ "$(fstype "$mem_root")" != tmpfs ]; then
  echo "$mem_root is not on tmpfs" >&2
  exit 1
fi
if [ "$(fstype "$disk_root")" = tmpfs ]; then
  rm -rf "$disk_root"
  disk_root=$(mktemp -d "$build/korvane-bench.XXXXXX")
fi
disk_fs=$(fstype "$disk_root")
if [ "$disk_fs" = tmpfs ]; then
  echo "found no folder off tmpfs for the on-disk board" >&2
  exit 1
fi

# Prints microseconds as milliseconds with three decimals.
ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
# Prints $1 / $2 with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Prints "ok" if $1 is at most $2, else "OVER".
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "ok" : "OVER") }'; }

# Untimed, before each run: the files a run changes, as generated.  The
# records are written over in place, as a board's file sits on its disk;
# everything is synced so that no write-back of the copy is left for the
# timed span.  No index is left from the floor, whose copy then makes a new
# file as the run does.
fresh_copies() {  # $1 = board folder, $2 = folder of the generated board
  dd if="$2/SYSMSG.DAT" of="$1/SYSMSG.DAT" bs=1M conv=notrunc status=none
  cp "$2/SYSMSG.IDX" "$1/SYSMSG.IDX"
  rm -f "$1/floor.IDX"
  sync "$1/SYSMSG.DAT" "$1/SYSMSG.IDX" "$1"
}

# The number of records of size $3 that differ between files $1 and $2.
changed_records() {
  { cmp -l "$1" "$2" || true; } |
    awk -v size="$3" '{ k = int(($1 - 1) / size)
                        if (!(k in seen)) { seen[k]; n++ } }
                      END { print n + 0 }'
}

# A run of korvane $4 under /usr/bin/time in board folder $1 (generated
# board in $2), checked; leaves its records and index in $3.DAT and $3.IDX
# and prints its peak resident memory in KiB.
checked_run() {  # $1 = board folder, $2 = generated board, $3 = result name
  local status=0 found changed expected record_size korvane=$4
  fresh_copies "$1" "$2"
  (cd "$1" && printf y | /usr/bin/time -f %M -o peak \
    "$korvane" -cSYSMSG.DAT -dFIDONET.NA -q -rN > stdout) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$korvane failed (exit status $status) in $1" >&2
    return 1
  fi
  if ! grep -q '^Writing Index\. \. \. Done\.' "$1/stdout"; then
    echo "korvane did not write the index in $1" >&2
    return 1
  fi
  # make_board puts every third area's tag in the list.
  expected=$(((areas + 2) / 3))
  found=$(grep -c ' <- ' "$1/stdout" || true)
  if [ "$found" -ne "$expected" ]; then
    echo "korvane found $found descriptions in $1, not $expected" >&2
    return 1
  fi
  record_size=$(($(wc -c < "$2/SYSMSG.DAT") / areas))
  changed=$(changed_records "$2/SYSMSG.DAT" "$1/SYSMSG.DAT" "$record_size")
  if [ "$changed" -ne "$areas" ]; then
    echo "korvane changed $changed records in $1, not all $areas" >&2
    return 1
  fi
  if cmp -s "$2/SYSMSG.IDX" "$1/SYSMSG.IDX"; then
    echo "korvane left the stale index in $1" >&2
    return 1
  fi
  cp "$1/SYSMSG.DAT" "$3.DAT"
  cp "$1/SYSMSG.IDX" "$3.IDX"
  tail -n 1 "$1/peak"
}

# True when the records and indexes of results $1 and $2 are the same.
same_results() {  # $1, $2 = result names
  cmp -s "$1.DAT" "$2.DAT" && cmp -s "$1.IDX" "$2.IDX"
}

# After each timed run, untimed: it must have made what the checked run did.
same_as_checked() {  # $1 = board folder, $2 = result name
  if ! cmp -s "$1/SYSMSG.DAT" "$2.DAT" || ! cmp -s "$1/SYSMSG.IDX" "$2.IDX"
  then
    echo "a timed run in $1 did not make what the checked run made" >&2
    exit 1
  fi
}

# The timed parts.  Each is called with the board folder as the current
# folder, so that no subshell is started for a cd.  The run starts two
# processes (the printf side of the pipe and korvane $1), the read floor
# two, the durable floor five; the cost of starting one is printed with the
# results.
the_run() {  # $1 = korvane
  printf y | "$1" -cSYSMSG.DAT -dFIDONET.NA -q -rN > /dev/null
}

the_read_floor() {
  cat SYSMSG.DAT FIDONET.NA SYSMSG.DAT > /dev/null
  cp SYSMSG.IDX floor.IDX
}

the_durable_floor() {
  cat SYSMSG.DAT FIDONET.NA SYSMSG.DAT > /dev/null
  dd if=SYSMSG.DAT of=SYSMSG.DAT bs=1M conv=notrunc,fsync status=none
  dd if=SYSMSG.IDX of=floor.IDX bs=1M conv=fsync status=none
  mv floor.IDX SYSMSG.IDX
  sync .
}

# One timed run of korvane $3 in board folder $1 (generated board in $2),
# checked against result $4 afterwards; sets run_time (microseconds).
time_one_run() {
  local dir=$1 orig=$2 korvane=$3 checked=$4 t0 t1
  fresh_copies "$dir" "$orig"
  cd "$dir"
  t0=${EPOCHREALTIME/./}
  if ! the_run "$korvane"; then
    echo "$korvane failed in $dir" >&2
    exit 1
  fi
  t1=${EPOCHREALTIME/./}
  cd - > /dev/null
  same_as_checked "$dir" "$checked"
  run_time=$((t1 - t0))
}

# Best of $tries of run then floor in board folder $1, and with --against
# the second build's run beside this one's in each try, first and second
# in turn, so that both builds meet the same load of the machine; sets
# best_run, best_floor and best_against (microseconds).  $2 = generated
# board, $3 = checked result, $4 = the floor's function.
time_place() {
  local dir=$1 orig=$2 checked=$3 floor_fn=$4 t1 t2 i korvane
  local -a order
  best_run=""
  best_floor=""
  best_against=""
  for ((i = 0; i < tries; i++)); do
    order=("$build/korvane")
    if [ -n "$against" ] && ((i % 2 == 0)); then
      order=("$build/korvane" "$against/korvane")
    elif [ -n "$against" ]; then
      order=("$against/korvane" "$build/korvane")
    fi
    for korvane in "${order[@]}"; do
      time_one_run "$dir" "$orig" "$korvane" "$checked"
      if [ "$korvane" = "$build/korvane" ]; then
        if [ -z "$best_run" ] || [ "$run_time" -lt "$best_run" ]; then
          best_run=$run_time
        fi
      elif [ -z "$best_against" ] || [ "$run_time" -lt "$best_against" ]; then
        best_against=$run_time
      fi
    done
    cd "$dir"
    t1=${EPOCHREALTIME/./}
    "$floor_fn"
    t2=${EPOCHREALTIME/./}
    cd - > /dev/null
    floor=$((t2 - t1))
    if [ -z "$best_floor" ] || [ "$floor" -lt "$best_floor" ]; then
      best_floor=$floor
    fi
  done
}

# What starting one program costs here, best of twenty: beside the floors,
# which start more programs than the run does.
best_spawn=""
for ((i = 0; i < 20; i++)); do
  t0=${EPOCHREALTIME/./}
  /bin/true
  t1=${EPOCHREALTIME/./}
  s=$((t1 - t0))
  if [ -z "$best_spawn" ] || [ "$s" -lt "$best_spawn" ]; then best_spawn=$s; fi
done

echo "korvane: $build/korvane"
if [ -n "$against" ]; then
  echo "against: $against/korvane"
fi
echo "in memory: $mem_root ($(fstype "$mem_root"))"
echo "on disk:   $disk_root ($disk_fs, not tmpfs)"
echo "$areas area records; best of $tries; times in ms;" \
  "starting one program costs $(ms "$best_spawn") ms"
echo
printf '%8s %10s | %-31.31s | %-31.31s | %s\n' "" "" "in memory, to the read floor" \
  "on disk, to the durable floor" "peak memory"
printf '%8s %10s | %9s %9s %6s %4s | %9s %9s %6s %4s | %9s %9s\n' \
  lines list_bytes run_ms floor_ms ratio "" run_ms floor_ms ratio "" \
  peak_KiB bound_KiB
declare -A mem_runs disk_runs mem_against disk_against peaks against_peaks
for lines in "${sizes[@]}"; do
  orig="$mem_root/orig-$lines"
  mkdir "$orig"
  "$build/make_board" big "$orig" "$areas" "$lines"
  bytes=$(wc -c < "$orig/FIDONET.NA")
  mem="$mem_root/board-$lines"
  disk="$disk_root/board-$lines"
  mkdir "$mem" "$disk"
  cp "$orig/FIDONET.NA" "$mem/"
  cp "$orig/FIDONET.NA" "$disk/"

  peak=$(checked_run "$mem" "$orig" "$mem_root/checked-$lines" \
    "$build/korvane")
  checked_run "$disk" "$orig" "$mem_root/checked-disk-$lines" \
    "$build/korvane" > /dev/null
  if ! same_results "$mem_root/checked-$lines" \
      "$mem_root/checked-disk-$lines"; then
    echo "the runs in memory and on disk made different files" >&2
    exit 1
  fi
  if [ -n "$against" ]; then
    against_peaks[$lines]=$(checked_run "$mem" "$orig" \
      "$mem_root/against-$lines" "$against/korvane")
    if ! same_results "$mem_root/checked-$lines" "$mem_root/against-$lines"
    then
      echo "the two builds made different files from $lines lines" >&2
      exit 1
    fi
  fi
  peaks[$lines]=$peak
  bound=$(($(wc -c < "$orig/SYSMSG.DAT") / 1024 + 8 * 1024))

  time_place "$mem" "$orig" "$mem_root/checked-$lines" the_read_floor
  mem_run=$best_run
  mem_floor=$best_floor
  mem_against[$lines]=$best_against
  time_place "$disk" "$orig" "$mem_root/checked-$lines" the_durable_floor
  disk_run=$best_run
  disk_floor=$best_floor
  disk_against[$lines]=$best_against
  mem_runs[$lines]=$mem_run
  disk_runs[$lines]=$disk_run

  mem_ratio=$(ratio "$mem_run" "$mem_floor")
  disk_ratio=$(ratio "$disk_run" "$disk_floor")
  peak_verdict=ok
  if [ "$peak" -gt "$bound" ]; then peak_verdict=OVER; fi
  printf '%8s %10s | %9s %9s %6s %4s | %9s %9s %6s %4s | %9s %9s %s\n' \
    "$lines" "$bytes" "$(ms "$mem_run")" "$(ms "$mem_floor")" \
    "$mem_ratio" "$(verdict "$mem_ratio" "$max_mem_ratio")" \
    "$(ms "$disk_run")" "$(ms "$disk_floor")" \
    "$disk_ratio" "$(verdict "$disk_ratio" "$max_disk_ratio")" \
    "$peak" "$bound" "$peak_verdict"
  rm -rf "$orig" "$disk"
done
echo "targets: ratio in memory at most $max_mem_ratio, on disk at most" \
  "$max_disk_ratio; peak at most the bound (SYSMSG.DAT's size and 8 MiB)"
echo
echo "growth, the run's time at ten times the lines over its time at one" \
  "(at most $max_growth):"
for ((k = 1; k < ${#sizes[@]}; k++)); do
  lo=${sizes[k - 1]}
  hi=${sizes[k]}
  mg=$(ratio "${mem_runs[$hi]}" "${mem_runs[$lo]}")
  dg=$(ratio "${disk_runs[$hi]}" "${disk_runs[$lo]}")
  printf '  %7s -> %7s lines: in memory %6s %4s   on disk %6s %4s\n' \
    "$lo" "$hi" "$mg" "$(verdict "$mg" "$max_growth")" \
    "$dg" "$(verdict "$dg" "$max_growth")"
done

if [ -n "$against" ]; then
  echo
  echo "against the second build, run for run (this / against = ratio," \
    "at most $max_against_ratio):"
  printf '%8s | %-34.34s | %-34.34s | %s\n' "" "in memory" "on disk" \
    "peak KiB"
  printf '%8s | %9s %9s %6s %7s | %9s %9s %6s %7s | %8s %8s\n' \
    lines this_ms against ratio "" this_ms against ratio "" this against
  for lines in "${sizes[@]}"; do
    mr=$(ratio "${mem_runs[$lines]}" "${mem_against[$lines]}")
    dr=$(ratio "${disk_runs[$lines]}" "${disk_against[$lines]}")
    printf '%8s | %9s %9s %6s %7s | %9s %9s %6s %7s | %8s %8s\n' \
      "$lines" "$(ms "${mem_runs[$lines]}")" "$(ms "${mem_against[$lines]}")" \
      "$mr" "$(verdict "$mr" "$max_against_ratio")" \
      "$(ms "${disk_runs[$lines]}")" "$(ms "${disk_against[$lines]}")" \
      "$dr" "$(verdict "$dr" "$max_against_ratio")" \
      "${peaks[$lines]}" "${against_peaks[$lines]}"
  done
fi

if [ "$big" = yes ]; then
  orig="$mem_root/orig-$big_lines"
  mem="$mem_root/board-$big_lines"
  mkdir "$orig" "$mem"
  "$build/make_board" big "$orig" "$areas" "$big_lines"
  cp "$orig/FIDONET.NA" "$mem/"
  bytes=$(wc -c < "$orig/FIDONET.NA")
  bound=$(($(wc -c < "$orig/SYSMSG.DAT") / 1024 + 8 * 1024))
  t0=${EPOCHREALTIME/./}
  peak=$(checked_run "$mem" "$orig" "$mem_root/checked-$big_lines" \
    "$build/korvane")
  t1=${EPOCHREALTIME/./}
  peak_verdict=ok
  if [ "$peak" -gt "$bound" ]; then peak_verdict=OVER; fi
  echo
  echo "$big_lines lines ($bytes bytes), in memory, one checked run:" \
    "peak $peak KiB, bound $bound KiB, $peak_verdict" \
    "(run and checks $(ms $((t1 - t0))) ms)"
  if [ -n "$against" ]; then
    against_peak=$(checked_run "$mem" "$orig" \
      "$mem_root/against-$big_lines" "$against/korvane")
    if ! same_results "$mem_root/checked-$big_lines" \
        "$mem_root/against-$big_lines"; then
      echo "the two builds made different files from $big_lines lines" >&2
      exit 1
    fi
    echo "  the second build: peak $against_peak KiB, the same files"
  fi
fi
echo
echo "the script took $(ms $((${EPOCHREALTIME/./} - script_start))) ms"
