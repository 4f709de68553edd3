#!/bin/sh
# Builds korvane.exe for 64-bit Windows with MinGW-w64 (cmake/mingw-w64.cmake)
# and puts it in korvane-<version>-win64.zip in the build folder, with the
# Windows operator's README (doc/README-Windows.txt), the manual page as
# plain text (korvane.txt) and the licence (LICENSE.txt): UTF-8 text with
# CR LF line ends, as Windows' own tools show it.  README.md, which is
# Linux's, stays out.
# One command from a Debian machine with cmake, g++-mingw-w64-x86-64-posix,
# man-db, bsdextrautils (col) and zip:
#   tools/make-win-zip.sh [build-folder]       (build-win by default)
# A build folder configured already (by CI, with its tests) is built as it
# is.  The binary must need no DLL beyond Windows' own: no libstdc++,
# libgcc or libwinpthread beside it.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-win}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DKORVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target korvane -j"$(nproc)"
exe=$build/korvane.exe

# The DLLs it names, each of them Windows' own.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "korvane.exe needs: $(echo $dlls)"
for dll in $dlls; do
  case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | \
      ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *)
      echo "korvane.exe needs $dll, which Windows does not have"
      exit 1
      ;;
  esac
done

version=$(sed -n 's/^project(korvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$build/korvane-$version-win64.zip
stage=$build/zip-stage
rm -rf "$stage" "$zip"
mkdir -p "$stage"
# Without its debugging symbols, which a user has no use for.
x86_64-w64-mingw32-strip -o "$stage/korvane.exe" "$exe"
# Each text with CR LF line ends (a CR already there is not doubled).
crlf() {
  sed 's/\r*$/\r/' "$1" > "$2"
  test -s "$2"
}
crlf doc/README-Windows.txt "$stage/README-Windows.txt"
crlf LICENSE "$stage/LICENSE.txt"
# The page as man shows it at 80 columns, words not broken across lines,
# overstrikes taken out and tabs as spaces.
MANWIDTH=80 MAN_KEEP_FORMATTING=0 LC_ALL=C.UTF-8 \
  man --nh -P cat -l doc/korvane.1 | col -bx > "$stage/korvane.man"
crlf "$stage/korvane.man" "$stage/korvane.txt"
(cd "$stage" &&
  zip -q -X "../$(basename "$zip")" korvane.exe README-Windows.txt korvane.txt LICENSE.txt)
rm -rf "$stage"
unzip -l "$zip"
echo "made $zip"
