#!/usr/bin/env bash
# Usage: check-windows.sh ARCHIVE WINE
# Unpacks the Windows package ARCHIVE (.zip) into a fresh directory with a
# blank in its name and checks under WINE that the driver resolves its
# tools and board files inside it: -print-prog-name=as and
# -print-file-name=mps2-an385.specs.  WINEPREFIX and WINEDEBUG come from
# the caller, with a wineserver already running.
set -euo pipefail
archive=$1
wine=$2

source "$(dirname "${BASH_SOURCE[0]}")/unpack.sh"
unpack_package "$archive"
[[ -f "$root/bin/vornd.exe" ]] || fail "no bin/vornd.exe in the archive"

# The unpacked tree as a Windows program sees it (wine's Z: drive), in
# lower case: Windows file names compare without case.
windows_root=$(printf 'Z:%s' "$root" | tr '/' '\\' | tr '[:upper:]' '[:lower:]')
check() {  # query, what it names
  local answer
  answer=$("$wine" "$root/bin/vornd.exe" "$1" </dev/null | tr -d '\r')
  local normal
  normal=$(printf '%s' "$answer" | tr '/' '\\' | tr '[:upper:]' '[:lower:]')
  # The driver names files through ".." parts of its own location.
  normal=$(python3 -c 'import ntpath, sys; print(ntpath.normpath(sys.argv[1]))' "$normal")
  [[ $normal == "$windows_root"\\* ]] || fail "$1 gives $answer, outside the unpacked tree $windows_root"
  [[ $normal == *"$2" ]] || fail "$1 gives $answer, not $2"
  echo "$1: $answer"
}
check -print-prog-name=as 'arm-none-eabi\bin\as.exe'
check -print-file-name=mps2-an385.specs 'mps2-an385.specs'
echo "the Windows driver resolves its tools and board files inside the unpacked tree"
