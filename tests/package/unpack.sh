# Sourced by the package checks: unpack_package ARCHIVE unpacks a .tar.xz
# or .zip package into a fresh directory with a blank in its name (removed
# when the shell exits) and sets `root` to its single top directory.
fail() {
  echo "${0##*/}: $*" >&2
  exit 1
}

unpack_package() {
  local archive=$1
  [[ -f $archive ]] || fail "$archive not found (cmake --build BUILD --target package makes it)"
  place=$(mktemp -d "${TMPDIR:-/tmp}/vorn package.XXXXXX")
  trap 'rm -rf "$place"' EXIT
  case $archive in
    *.zip) python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
             "$archive" "$place" ;;
    *) tar -xJf "$archive" -C "$place" ;;
  esac
  local roots=("$place"/vorn-*)
  ((${#roots[@]} == 1)) && [[ -d ${roots[0]} ]] || fail "the archive holds no single vorn-* directory"
  root=${roots[0]}
}
