# Usage: real-tree.sh CMAKE BUILD SOURCE TREE
# A fresh installation tree as README.md makes one: cmake --install (the
# driver and the back ends), then scripts/install-binutils.  What the steps
# print goes to TREE.log.
set -euo pipefail
cmake=$1 build=$2 source=$3 tree=$4
rm -rf "$tree"
"$cmake" --install "$build" --prefix "$tree" >"$tree.log"
bash "$source/scripts/install-binutils" "$tree" >>"$tree.log"
