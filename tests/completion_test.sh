#!/usr/bin/env bash
# Checks the bash completion: what it offers for options, file names,
# access levels, flags and tags, joined to the option or as the next word,
# and that the options it offers are the ones the tool takes.
#   tests/completion_test.sh <completion file> <korvane binary> [runner...]
# The words after the binary, if any, start it (an emulator, for a binary
# built for another machine).
set -u
completion=$1
korvane=$2
shift 2
runner=("$@")
case $korvane in /*) ;; *) korvane=$PWD/$korvane ;; esac
demo=$(cd "$(dirname "$0")/../demo" && pwd)

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: $completion does not load"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# compopt works only inside a completion bash runs itself; here it notes
# the options asked for, so that the checks can see them.
compopt() { OPTIONS_SET+=" $*"; }

# Completes the words given, the last being the one under the cursor, and
# sets GOT to the candidates, sorted, one space between each.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  OPTIONS_SET=
  _korvane korvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  GOT=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  GOT=${GOT% }
}

# expect "<candidates>" word...
expect() {
  local want=$1
  shift
  complete_words "$@"
  [[ $GOT == "$want" ]] || fail "'$*': got '$GOT', want '$want'"
}

complete -p korvane 2>/dev/null | grep -q -- '-F _korvane korvane$' ||
  fail "the completion is not registered for korvane"

# The tags after -a come from the tool's own listing, and a run as root
# lists only a board in a folder that root owns and nobody else can write,
# which /tmp is not.
base=${TMPDIR:-/tmp}
if [[ $(id -u) == 0 ]]; then
  base=/run
fi
work=$(mktemp -d "$base/korvane-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch SYSMSG.DAT SYSMSG.IDX FIDONET.NA "NEW AREAS.NA" AREAS.FC
mkdir MSG

# The options; the ones that count only alone are offered only alone.
letters="--drive --fidoconfig --undo --undo= -a -b -c -d -e -f -g -l -n -o -q -r -s -u -w -x"
expect "--drive --fidoconfig --help --undo --undo= --version -? -a -b -c -d -e -f -g -h -l -n -o -q -r -s -u -w -x" korvane -
expect "--drive --fidoconfig --help --undo --undo= --version" korvane --
expect "--fidoconfig" korvane -cSYSMSG.DAT --fi
expect "--undo --undo=" korvane -cSYSMSG.DAT --u
expect "$letters" korvane -cSYSMSG.DAT -
expect "-d" korvane -q -d
expect "-b" korvane -q -b
expect "" korvane -q -y

# File names, as the next word and joined, after either case of -c, -d, -s.
expect "SYSMSG.DAT SYSMSG.IDX" korvane -c SY
expect "-cSYSMSG.DAT -cSYSMSG.IDX" korvane -cSY
expect "-CSYSMSG.DAT -CSYSMSG.IDX" korvane -CSY
expect "FIDONET.NA" korvane -cSYSMSG.DAT -d F
expect "-dFIDONET.NA" korvane -cSYSMSG.DAT -dF
expect "-DNEW AREAS.NA" korvane -DNE
expect "-sMSG/" korvane -sM
[[ $OPTIONS_SET == *nospace* ]] || fail "no space is kept after the folder -sMSG/"
expect "MSG" korvane -s M
[[ $OPTIONS_SET == *filenames* ]] || fail "'-s M' does not complete as file names"
# The fidoconfig file's name, as the next word, joined with '=', and after
# the '=' that bash splits off as a word of its own; the folder of a drive.
expect "AREAS.FC" korvane --fidoconfig A
expect "--fidoconfig=AREAS.FC" korvane --fidoconfig=A
expect "AREAS.FC" korvane --fidoconfig = A
expect "AREAS.FC FIDONET.NA MSG NEW AREAS.NA SYSMSG.DAT SYSMSG.IDX" korvane --fidoconfig =
expect "MSG/" korvane --fidoconfig=AREAS.FC --drive D = M
expect "D=MSG/" korvane --fidoconfig=AREAS.FC --drive D=M
[[ $OPTIONS_SET == *nospace* ]] || fail "a space would follow the drive's folder D=MSG/"
# A word that begins with a dash is the next option, not a value.
expect "-d" korvane -c -d
# Options whose value is no file name complete nothing.
expect "" korvane -uS
expect "" korvane -u S

# Tags after -a, of the board an earlier -c names, as the listing shows
# them; either case matches.  Nothing without a -c, or when the listing
# fails.
korvane() { "${runner[@]}" "$korvane_binary" "$@"; }
korvane_binary=$korvane
mkdir BOARD
cp "$demo/SYSMSG.DAT" BOARD/
expect "BBS.CHAT bbs_ads" korvane -cBOARD/SYSMSG.DAT -a B
expect "-aBBS.CHAT -abbs_ads" korvane -cBOARD/SYSMSG.DAT -ab
expect "-ABBS.CHAT" korvane -c BOARD/SYSMSG.DAT -q -ABBS.
expect "HOLYSMOKE" korvane -c BOARD/SYSMSG.DAT -a H
expect "" korvane -a S
expect "" korvane -cNO-SUCH-FILE.DAT -a ""
unset -f korvane

# The backups beside the configuration file after --undo=, whole or split
# at the "=" as bash splits it; either case matches.
touch BOARD/SYSMSG.BAK BOARD/SYSMSG.B01 BOARD/sysmsg.b02 BOARD/SYSMSG.B1 BOARD/OTHER.B03
expect "--undo=SYSMSG.B01 --undo=SYSMSG.BAK --undo=sysmsg.b02" korvane -cBOARD/SYSMSG.DAT --undo=
expect "--undo=SYSMSG.B01 --undo=sysmsg.b02" korvane -cBOARD/SYSMSG.DAT --undo=sysmsg.b0
expect "SYSMSG.B01 SYSMSG.BAK sysmsg.b02" korvane -cBOARD/SYSMSG.DAT --undo =
expect "SYSMSG.BAK" korvane -c BOARD/SYSMSG.DAT --undo = SYSMSG.BA
expect "" korvane --undo=

# Access levels after -r and -w, either case.
expect "A C D E F H L N P S T W" korvane -r ""
expect "-rN" korvane -rn
expect "-WS" korvane -WS
expect "S" korvane -w s
expect "" korvane -wq

# Flags: one more letter at a time, P and V not together, no space after.
expect "A G P V" korvane -g ""
expect "-gp -gpA -gpG" korvane -gp
[[ $OPTIONS_SET == *nospace* ]] || fail "a space would follow the flags -gp"
expect "-GVA -GVAG" korvane -GVA
expect "-gPAG" korvane -gPAG
expect "PV PVA PVG" korvane -g PV

# Every option letter offered is one the tool takes, and every letter it
# takes is offered: a letter it does not take is reported as not recognized.
complete_words korvane -cSYSMSG.DAT -
offered=" $GOT "
for letter in {a..z}; do
  out=$("${runner[@]}" "$korvane" -cNO-SUCH-FILE.DAT -n "-$letter" </dev/null 2>&1)
  if [[ $out == *"-$letter not recognized"* ]]; then
    [[ $offered == *" -$letter "* ]] && fail "-$letter is offered, but korvane does not take it"
  else
    [[ $offered == *" -$letter "* ]] || fail "korvane takes -$letter, but it is not offered"
  fi
done
# Every long option offered anywhere is one the tool takes.
for option in $offered; do
  [[ $option == --* ]] || continue
  out=$("${runner[@]}" "$korvane" -cNO-SUCH-FILE.DAT -n "$option" </dev/null 2>&1)
  [[ $out == *"$option not recognized"* ]] && fail "$option is offered, but korvane does not take it"
done
for alone in --help -h "-?" --version; do
  "${runner[@]}" "$korvane" "$alone" </dev/null >/dev/null 2>&1 || fail "korvane $alone fails"
done

if ((failures > 0)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "completion: all checks passed"
