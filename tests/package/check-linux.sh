#!/usr/bin/env bash
# Usage: check-linux.sh ARCHIVE SOURCE-DIR
# Unpacks the package ARCHIVE (.tar.xz) into a fresh directory with a blank
# in its name and checks that the tree works from there: every search
# directory it prints lies inside it, and the bundled example of SOURCE-DIR
# builds for the Cortex-M3 board and runs under qemu-system-arm with its
# expected status.  Exits 77 (skipped) when the archive carries no target
# runtime or the emulator is missing.
set -euo pipefail
archive=$1
source_dir=$2

source "$(dirname "${BASH_SOURCE[0]}")/unpack.sh"
unpack_package "$archive"
vornd="$root/bin/vornd"
[[ -x $vornd ]] || fail "no bin/vornd in the archive"

# Every directory -print-search-dirs names is inside the unpacked tree.
outside=0
while IFS= read -r line; do
  list=${line#*: }
  list=${list#=}
  IFS=: read -r -a dirs <<<"$list"
  for dir in "${dirs[@]}"; do
    [[ -z $dir ]] && continue
    if [[ $dir != "$root"/* ]]; then
      echo "check-linux.sh: search directory outside the tree: $dir" >&2
      outside=1
    fi
  done
done < <("$vornd" -print-search-dirs)
((outside == 0)) || exit 1
echo "every search directory is inside the unpacked tree"

version=$("$vornd" -dumpversion)
if [[ ! -f "$root/lib/vorn/arm-none-eabi/$version/mps2-an385.o" ]]; then
  echo "check-linux.sh: the archive carries no target runtime (built without ldc2, clang or" \
    "the binutils): the example is not built" >&2
  exit 77
fi
command -v qemu-system-arm >/dev/null || {
  echo "check-linux.sh: qemu-system-arm not found: the example is not run" >&2
  exit 77
}

work="$place/work"
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" "$vornd" -specs=mps2-an385.specs -O2 "$source_dir/examples/ledger.d" \
  "$source_dir/examples/crc32.c" -o "$work/ledger.elf"
[[ -z $(ls -A "$work/tmp") ]] || fail "temporary files left behind: $(ls -A "$work/tmp")"
status=0
output=$(timeout 60 qemu-system-arm -M mps2-an385 -nographic \
  -semihosting-config enable=on,target=native -kernel "$work/ledger.elf" </dev/null) || status=$?
echo "$output"
((status == 3)) || fail "the example ended with status $status, not 3"
echo "the example built from the unpacked tree ran on mps2-an385 with status 3"
