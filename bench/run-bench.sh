#!/usr/bin/env bash
# Benchmark: the all-areas pass (-d -q -rN, every record changed) over
# 32,767 generated area records (16 MiB) against lists of 1,000, 10,000 and
# 100,000 lines, each beside the least that such a run could cost, the
# run's own reads and writes done in one process by korvane_floor (built
# beside korvane from bench/floor.cc):
#
#   in memory (the board in a tmpfs folder) against the floor: the records
#     read, the list read, the records read again with each batch written
#     back in place, and a new index written to a temporary file and
#     renamed over the old one;
#   on disk (the board in a folder on a real disk) against the durable
#     floor: the same with the records synced, the temporary index synced
#     before its rename and the folder synced after it, which is what a run
#     must do before it may say " Done.".
#
# Then the no-change run: the same command again on the board the first
# run left, which changes no record, against the floor's look (the
# records, the list and the index read once, nothing written), in memory
# and on disk.
#
# Where valgrind is installed, each run's instructions are counted once
# by callgrind (C.UTF-8, standard output to a file, the board in memory):
# unlike the times, the count is the same from one script run to the next.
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
# is shown against its bound: the configuration file's size and 10 MiB.
# With --big, one more checked run against a list of 1,800,000 lines
# (about 163 MB) shows the same at a size where holding the list would not
# fit.
#
# Each time is printed with its ratio to its floor.  The script reports;
# it fails only when a run is wrong or cannot be made.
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
bound_extra_kib=$((10 * 1024))

for tool in korvane make_board korvane_floor; do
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
# Prints a count of instructions in millions, with one decimal.
millions() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1e6 }'; }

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

# A run of korvane $4 under /usr/bin/time in board folder $1 (board to
# start from in $2), checked; leaves its records and index in $3.DAT and
# $3.IDX and prints its peak resident memory in KiB.  With $5 = none, the
# board in $2 is one a run already changed, and the run must change
# nothing; else it must change every record.
checked_run() {  # $1 = board folder, $2 = generated board, $3 = result name
  local status=0 found changed expected record_size korvane=$4 want=${5:-all}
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
  if [ "$want" = none ]; then
    if [ "$changed" -ne 0 ] || ! cmp -s "$2/SYSMSG.IDX" "$1/SYSMSG.IDX"; then
      echo "korvane changed $changed records or the index in $1," \
        "on a board it had already changed" >&2
      return 1
    fi
  elif [ "$changed" -ne "$areas" ]; then
    echo "korvane changed $changed records in $1, not all $areas" >&2
    return 1
  elif cmp -s "$2/SYSMSG.IDX" "$1/SYSMSG.IDX"; then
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
# processes (the printf side of the pipe and korvane $1), each floor one;
# the cost of starting one is printed with the results.  The floors that
# write make floor.IDX, so that the board's own index stays as the run
# left it.
the_run() {  # $1 = korvane
  printf y | "$1" -cSYSMSG.DAT -dFIDONET.NA -q -rN > /dev/null
}

the_floor() {
  "$build/korvane_floor" SYSMSG.DAT FIDONET.NA floor.IDX
}

the_durable_floor() {
  "$build/korvane_floor" --durable SYSMSG.DAT FIDONET.NA floor.IDX
}

the_look_floor() {
  "$build/korvane_floor" --look SYSMSG.DAT FIDONET.NA SYSMSG.IDX
}

# The instructions of one run of korvane $3 in board folder $1 (board to
# start from in $2), counted by callgrind; "-" without valgrind.
instructions() {  # $1 = board folder, $2 = board to start from, $3 = korvane
  local count
  if [ -z "$valgrind" ]; then
    echo -
    return
  fi
  fresh_copies "$1" "$2"
  (cd "$1" && printf y | LC_ALL=C.UTF-8 "$valgrind" --tool=callgrind \
    --callgrind-out-file=/dev/null "$3" -cSYSMSG.DAT -dFIDONET.NA -q -rN \
    > stdout 2> callgrind.log)
  count=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' \
    "$1/callgrind.log")
  if [ -z "$count" ]; then
    echo "callgrind counted nothing in $1 (see $1/callgrind.log)" >&2
    exit 1
  fi
  echo "$count"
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
# each of which starts one program where the run starts two.
best_spawn=""
for ((i = 0; i < 20; i++)); do
  t0=${EPOCHREALTIME/./}
  /bin/true
  t1=${EPOCHREALTIME/./}
  s=$((t1 - t0))
  if [ -z "$best_spawn" ] || [ "$s" -lt "$best_spawn" ]; then best_spawn=$s; fi
done
valgrind=$(command -v valgrind || true)

echo "korvane: $build/korvane"
if [ -n "$against" ]; then
  echo "against: $against/korvane"
fi
echo "in memory: $mem_root ($(fstype "$mem_root"))"
echo "on disk:   $disk_root ($disk_fs, not tmpfs)"
echo "$areas area records; best of $tries; times in ms;" \
  "starting one program costs $(ms "$best_spawn") ms"
if [ -z "$valgrind" ]; then
  echo "no valgrind: the instructions are not counted (apt-get install valgrind)"
fi

# The table's two heads; $1 and $2 = what the run is set beside in memory
# and on disk.
table_head() {
  printf '%8s %10s | %-26.26s | %-26.26s | %9s | %s\n' "" "" \
    "in memory / $1" "on disk / $2" "callgrind" "peak memory"
  printf '%8s %10s | %9s %9s %6s | %9s %9s %6s | %9s | %9s %9s\n' \
    lines list_bytes run_ms floor_ms ratio run_ms floor_ms ratio \
    M_instr peak_KiB bound_KiB
}
# One row of it.
table_row() {  # lines bytes mem_run mem_floor disk_run disk_floor instr peak
  local peak_verdict=within instr=$7
  if [ "$8" -gt "$bound" ]; then peak_verdict=OVER; fi
  if [ "$instr" != - ]; then instr=$(millions "$instr"); fi
  printf '%8s %10s | %9s %9s %6s | %9s %9s %6s | %9s | %9s %9s %s\n' \
    "$1" "$2" "$(ms "$3")" "$(ms "$4")" "$(ratio "$3" "$4")" \
    "$(ms "$5")" "$(ms "$6")" "$(ratio "$5" "$6")" "$instr" \
    "$8" "$bound" "$peak_verdict"
}

declare -A mem_runs disk_runs mem_against disk_against peaks against_peaks
declare -A same_rows same_mem_against same_disk_against instrs against_instrs
echo
echo "every record changed:"
table_head "floor" "durable floor"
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
  # The board that run left, for the no-change run to start from.
  changed="$mem_root/changed-$lines"
  mkdir "$changed"
  cp "$mem_root/checked-$lines.DAT" "$changed/SYSMSG.DAT"
  cp "$mem_root/checked-$lines.IDX" "$changed/SYSMSG.IDX"
  same_peak=$(checked_run "$mem" "$changed" "$mem_root/same-$lines" \
    "$build/korvane" none)
  if [ -n "$against" ]; then
    against_peaks[$lines]=$(checked_run "$mem" "$orig" \
      "$mem_root/against-$lines" "$against/korvane")
    if ! same_results "$mem_root/checked-$lines" "$mem_root/against-$lines"
    then
      echo "the two builds made different files from $lines lines" >&2
      exit 1
    fi
    checked_run "$mem" "$changed" "$mem_root/against-same-$lines" \
      "$against/korvane" none > /dev/null
    against_instrs[$lines]=$(instructions "$mem" "$orig" "$against/korvane")
  fi
  peaks[$lines]=$peak
  bound=$(($(wc -c < "$orig/SYSMSG.DAT") / 1024 + bound_extra_kib))
  instr=$(instructions "$mem" "$orig" "$build/korvane")
  same_instr=$(instructions "$mem" "$changed" "$build/korvane")
  instrs[$lines]=$instr

  time_place "$mem" "$orig" "$mem_root/checked-$lines" the_floor
  mem_run=$best_run
  mem_floor=$best_floor
  mem_against[$lines]=$best_against
  time_place "$disk" "$orig" "$mem_root/checked-$lines" the_durable_floor
  disk_run=$best_run
  disk_floor=$best_floor
  disk_against[$lines]=$best_against
  mem_runs[$lines]=$mem_run
  disk_runs[$lines]=$disk_run
  table_row "$lines" "$bytes" "$mem_run" "$mem_floor" "$disk_run" \
    "$disk_floor" "$instr" "$peak"

  # The no-change run, kept for its own table below.
  time_place "$mem" "$changed" "$mem_root/same-$lines" the_look_floor
  same_mem_run=$best_run
  same_mem_floor=$best_floor
  same_mem_against[$lines]=$best_against
  time_place "$disk" "$changed" "$mem_root/same-$lines" the_look_floor
  same_disk_against[$lines]=$best_against
  same_rows[$lines]="$lines $bytes $same_mem_run $same_mem_floor $best_run"
  same_rows[$lines]+=" $best_floor $same_instr $same_peak"
  rm -rf "$orig" "$disk" "$changed"
done
echo "ratio: the run's time over its floor's; peak memory within the bound" \
  "(SYSMSG.DAT's size and 10 MiB)"
echo
echo "no record changed (the same command again on the board it left):"
table_head "look" "look"
for lines in "${sizes[@]}"; do
  # shellcheck disable=SC2086  # the row's fields, split on purpose
  table_row ${same_rows[$lines]}
done
echo "the look: the records, the list and the index read once, nothing" \
  "written"

echo
echo "growth, the run's time at ten times the lines over its time at one:"
for ((k = 1; k < ${#sizes[@]}; k++)); do
  lo=${sizes[k - 1]}
  hi=${sizes[k]}
  printf '  %7s -> %7s lines: in memory %6s   on disk %6s\n' "$lo" "$hi" \
    "$(ratio "${mem_runs[$hi]}" "${mem_runs[$lo]}")" \
    "$(ratio "${disk_runs[$hi]}" "${disk_runs[$lo]}")"
done

if [ -n "$against" ]; then
  echo
  echo "against the second build, run for run (this / against = ratio):"
  printf '%8s | %-26.26s | %-26.26s | %-14.14s | %-17.17s | %s\n' "" \
    "in memory" "on disk" "no change, mem" "M_instr" "peak KiB"
  printf '%8s | %9s %9s %6s | %9s %9s %6s | %6s %7s | %8s %8s | %8s %8s\n' \
    lines this_ms against ratio this_ms against ratio mem disk \
    this against this against
  for lines in "${sizes[@]}"; do
    read -r _ _ same_mem_run _ same_disk_run _ _ _ <<< "${same_rows[$lines]}"
    this_instr=${instrs[$lines]}
    against_instr=${against_instrs[$lines]}
    if [ "$this_instr" != - ]; then
      this_instr=$(millions "$this_instr")
      against_instr=$(millions "$against_instr")
    fi
    printf '%8s | %9s %9s %6s | %9s %9s %6s | %6s %7s | %8s %8s | %8s %8s\n' \
      "$lines" "$(ms "${mem_runs[$lines]}")" "$(ms "${mem_against[$lines]}")" \
      "$(ratio "${mem_runs[$lines]}" "${mem_against[$lines]}")" \
      "$(ms "${disk_runs[$lines]}")" "$(ms "${disk_against[$lines]}")" \
      "$(ratio "${disk_runs[$lines]}" "${disk_against[$lines]}")" \
      "$(ratio "$same_mem_run" "${same_mem_against[$lines]}")" \
      "$(ratio "$same_disk_run" "${same_disk_against[$lines]}")" \
      "$this_instr" "$against_instr" "${peaks[$lines]}" "${against_peaks[$lines]}"
  done
fi

if [ "$big" = yes ]; then
  orig="$mem_root/orig-$big_lines"
  mem="$mem_root/board-$big_lines"
  mkdir "$orig" "$mem"
  "$build/make_board" big "$orig" "$areas" "$big_lines"
  cp "$orig/FIDONET.NA" "$mem/"
  bytes=$(wc -c < "$orig/FIDONET.NA")
  bound=$(($(wc -c < "$orig/SYSMSG.DAT") / 1024 + bound_extra_kib))
  t0=${EPOCHREALTIME/./}
  peak=$(checked_run "$mem" "$orig" "$mem_root/checked-$big_lines" \
    "$build/korvane")
  t1=${EPOCHREALTIME/./}
  peak_verdict=within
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
