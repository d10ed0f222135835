# Usage: install-tree.sh CMAKE BUILD SOURCE [--driver-only] TREE
# Makes a fresh installation tree the way README.md says: cmake --install,
# then (unless --driver-only) scripts/install-binutils and
# scripts/install-stand-ins.  The install leaves out the component
# "runtime" (the target runtime built by the tree's own back ends): the
# stand-ins replace it here.  What the steps print goes to TREE.log.
set -euo pipefail
cmake=$1 build=$2 source=$3
shift 3
driver_only=false
if [[ $1 == --driver-only ]]; then
  driver_only=true
  shift
fi
tree=$1
rm -rf "$tree"
"$cmake" --install "$build" --prefix "$tree" --component Unspecified >"$tree.log"
if ! $driver_only; then
  bash "$source/scripts/install-binutils" "$tree" >>"$tree.log"
  bash "$source/scripts/install-stand-ins" "$tree" "$build" >>"$tree.log"
fi
