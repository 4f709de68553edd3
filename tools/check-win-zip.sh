#!/bin/sh
# Checks the Windows zip that make-win-zip.sh made, as CI does:
#   tools/check-win-zip.sh ZIP
# It must hold exactly korvane.exe, README-Windows.txt, korvane.txt and
# LICENSE.txt (README.md, Linux's, is not for it); each text must be UTF-8
# with CR LF line ends (every LF after a CR), and korvane.exe must name no
# DLL but KERNEL32.dll and msvcrt.dll, which every Windows has.  Needs
# unzip, iconv and MinGW-w64's objdump.
set -eu
zip=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$zip: $*"
  exit 1
}

unzip -q "$zip" -d "$work"
names=$(cd "$work" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
want="LICENSE.txt README-Windows.txt korvane.exe korvane.txt "
[ "$names" = "$want" ] || fail "holds $names; want $want"

for text in README-Windows.txt korvane.txt LICENSE.txt; do
  file=$work/$text
  [ -s "$file" ] || fail "$text is empty"
  iconv -f UTF-8 -t UTF-8 "$file" > /dev/null 2>&1 || fail "$text is not UTF-8"
  # The lines, each without its LF; one that does not end in CR had a bare
  # LF.  The last line must end in CR LF too.
  bare=$(LC_ALL=C grep -c -v "$(printf '\r')\$" "$file" || true)
  [ "$bare" -eq 0 ] || fail "$text has $bare lines that end in LF alone"
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "$text does not end in CR LF"
done

dlls=$(x86_64-w64-mingw32-objdump -p "$work/korvane.exe" |
  sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' |
  LC_ALL=C sort | tr '\n' ' ')
[ "$dlls" = "kernel32.dll msvcrt.dll " ] ||
  fail "korvane.exe needs $dlls; want KERNEL32.dll and msvcrt.dll alone"
echo "$zip: korvane.exe (KERNEL32.dll, msvcrt.dll), README-Windows.txt, korvane.txt, LICENSE.txt; CR LF and UTF-8"
