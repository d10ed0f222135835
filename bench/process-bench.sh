#!/usr/bin/env bash
# Whole-process timings of the driver under -###, where nothing is run:
#   - `vornd -### -c x.d` against a trivial dynamically linked C++ program
#     started the same way (hyperfine, else /usr/bin/time);
#   - `vornd -### -c` and `vornd -###` (a link) with 1, 10, 100, 1,000 and
#     10,000 inputs, and with a 10,000-word response file, as time per input;
#   - instruction counts (valgrind --tool=callgrind) of the single-file case
#     and of the trivial program, and per extra input;
#   - peak memory (maximum resident set size) of the single-file case.
# The driver is the one of the fake installation tree of BUILD_DIR (default
# build/, configured and built: `cmake --build build --target fake_install`).
#   bench/process-bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=${1:-build}
vornd="$(cd "$build" && pwd)/fake-install/bin/vornd"
if [[ ! -x "$vornd" ]]; then
  echo "process-bench.sh: $vornd is missing; build the fake_install target of $build first" >&2
  exit 1
fi

# hyperfine from Debian when it can be installed; otherwise /usr/bin/time.
if ! command -v hyperfine >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends hyperfine >/dev/null 2>&1 || true
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-process-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"

# The trivial program: it only needs the C++ run-time library, loaded the
# way the driver loads it.
cat >"$work/trivial.cpp" <<'EOF'
#include <iostream>
#include <string>
int main(int argc, char** argv) {
  std::string name = argc > 0 ? argv[0] : "";
  std::cout << std::flush;
  return name.empty() ? 1 : 0;
}
EOF
"${CXX:-c++}" -O2 "$work/trivial.cpp" -o "$work/trivial"
trivial="$work/trivial"

cd "$work"
echo 'void main() {}' >x.d

# Mean wall time of a command in milliseconds.
mean_ms() {  # runs, command...
  local runs=$1
  shift
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/h.json" -- "$(printf '%q ' "$@")" >/dev/null 2>&1
    python3 -c 'import json,sys; print("%.3f" % (json.load(open(sys.argv[1]))["results"][0]["mean"] * 1000))' \
      "$work/h.json"
  else
    python3 - "$runs" "$@" <<'EOF'
import subprocess, sys, time
runs = int(sys.argv[1]); cmd = sys.argv[2:]
best = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best.append(time.perf_counter() - start)
print("%.3f" % (sum(best) / len(best) * 1000))
EOF
  fi
}

instructions() {  # command...
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

echo "== Single file: vornd -### -c x.d against a trivial C++ program"
t_trivial=$(mean_ms 300 "$trivial")
t_driver=$(mean_ms 300 "$vornd" -### -c x.d)
python3 -c 'import sys; t, d = map(float, sys.argv[1:]); print("trivial %.3f ms, vornd %.3f ms, ratio %.2f (goal: at most 2)" % (t, d, d / t))' \
  "$t_trivial" "$t_driver"
if command -v valgrind >/dev/null 2>&1; then
  i_driver=$(instructions "$vornd" -### -c x.d)
  i_trivial=$(instructions "$trivial")
  echo "instructions: vornd $i_driver (goal: at most 2500000), trivial $i_trivial," \
    "the driver's own $((i_driver - i_trivial))"
else
  echo "instructions: valgrind is not installed"
fi
rss=$(/usr/bin/time -f %M "$vornd" -### -c x.d 2>&1 >/dev/null | tail -n 1)
echo "peak memory: ${rss} KiB (goal: under 8192 KiB)"

echo
echo "== Time per input (ms); the extra column is (t(N) - t(1)) / (N - 1)"
for n in 1 10 100 1000 10000; do
  mkdir -p "in$n"
  (cd "in$n" && for ((i = 0; i < n; i++)); do echo 'void main() {}' >"f$i.d"; done)
done
for mode in "-c" "link"; do
  flags=(-###)
  [[ "$mode" == "-c" ]] && flags+=(-c)
  echo "-- vornd ${flags[*]} f0.d ... (inputs on the command line)"
  base=""
  for n in 1 10 100 1000 10000; do
    runs=$((n >= 1000 ? 5 : 30))
    files=()
    for ((i = 0; i < n; i++)); do files+=("f$i.d"); done
    t=$(cd "in$n" && mean_ms "$runs" "$vornd" "${flags[@]}" "${files[@]}")
    [[ -z "$base" ]] && base=$t
    python3 -c 'import sys; n = int(sys.argv[1]); t, b = map(float, sys.argv[2:]); extra = "%.4f" % ((t - b) / (n - 1)) if n > 1 else "-"; print("%6d inputs: %9.2f ms total, %.4f ms per input, extra %s" % (n, t, t / n, extra))' \
      "$n" "$t" "$base"
  done
  (cd in10000 && ls f*.d >"$work/list10000")
  t=$(cd in10000 && mean_ms 5 "$vornd" "${flags[@]}" @"$work/list10000")
  python3 -c 'import sys; t = float(sys.argv[1]); print("a 10,000-word response file: %.2f ms total, %.4f ms per input" % (t, t / 10000))' "$t"
done

if command -v valgrind >/dev/null 2>&1; then
  echo
  echo "== Instructions per extra input (callgrind; stable on a busy machine)"
  for mode in "-c" "link"; do
    flags=(-###)
    [[ "$mode" == "-c" ]] && flags+=(-c)
    f100=()
    f1000=()
    for ((i = 0; i < 100; i++)); do f100+=("f$i.d"); done
    for ((i = 0; i < 1000; i++)); do f1000+=("f$i.d"); done
    a=$(cd in100 && instructions "$vornd" "${flags[@]}" "${f100[@]}")
    b=$(cd in1000 && instructions "$vornd" "${flags[@]}" "${f1000[@]}")
    c=$(cd in10000 && instructions "$vornd" "${flags[@]}" @"$work/list10000")
    echo "vornd ${flags[*]}: 100 inputs $a, 1,000 inputs $b, 10,000 from a response file $c;" \
      "per input $(((b - a) / 900)) from 100 to 1,000, $(((c - b) / 9000)) from 1,000 to 10,000"
  done
fi
