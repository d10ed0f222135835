#!/usr/bin/env bash
# Whole-process costs of the driver under -###, where nothing is run, side by
# side with clang's driver doing the same job and a static empty C program
# (the floor of any process on this machine):
#   - instruction counts (valgrind --tool=callgrind) of `vornd -### -c x.d`,
#     of `clang -### -target arm-none-eabi -c x.c` and of the empty program;
#   - instructions per extra input of `vornd -### -c` and of `vornd -###` (a
#     link), from 100 to 1,000 inputs on the command line and from 1,000 to
#     10,000 (a response file);
#   - peak memory (maximum resident set size) with 10,000 inputs, both ways;
#   - then wall times (hyperfine when it can be had, else a Python loop),
#     unless --no-times is given.
# Each figure is printed beside its goal; the table at the end is the one
# bench/README.md keeps.  The driver is the one of the fake installation tree
# of BUILD_DIR (default build/, configured and built: `cmake --build build
# --target fake_install`); measure a Release build with the C++ run-time
# linked statically, as bench/README.md says.
#   bench/process-bench.sh [--no-times] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

times=1
if [[ "${1:-}" == "--no-times" ]]; then
  times=0
  shift
fi
build=${1:-build}
vornd="$(cd "$build" && pwd)/fake-install/bin/vornd"
if [[ ! -x "$vornd" ]]; then
  echo "process-bench.sh: $vornd is missing; build the fake_install target of $build first" >&2
  exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "process-bench.sh: valgrind is needed for the instruction counts (Debian package valgrind)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-process-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The driver makes (and deletes) its temporary files where a user's would
# go: every temporary name is kept in the registry and in the commands, so
# a longer directory name costs more per input (BENCH_TMPDIR to try one).
export TMPDIR="${BENCH_TMPDIR:-/tmp}"

# The floor: a C program that does nothing, linked statically, so that not
# even the dynamic loader runs.
echo 'int main(void) { return 0; }' >"$work/empty.c"
floor=""
if "${CC:-cc}" -O2 -static "$work/empty.c" -o "$work/empty" 2>/dev/null; then
  floor="$work/empty"
fi

cd "$work"
echo 'void main() {}' >x.d
echo 'int main(void) { return 0; }' >x.c
for n in 100 1000 10000; do
  mkdir -p "in$n"
  (cd "in$n" && for ((i = 0; i < n; i++)); do echo 'void main() {}' >"f$i.d"; done)
done
(cd in10000 && ls f*.d >"$work/list10000")

instructions() {  # command...
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kib() {  # command...
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
grouped() { python3 -c 'import sys; print("{:,}".format(int(sys.argv[1])))' "$1"; }
verdict() {  # value, limit: "met" or how far off
  python3 -c 'import sys; v, l = map(int, sys.argv[1:]); print("met" if v <= l else "missed by {:,} ({:.0%})".format(v - l, (v - l) / l))' "$1" "$2"
}

echo "== Instructions (callgrind)"
i_floor=""
[[ -n "$floor" ]] && i_floor=$(instructions "$floor")
i_clang=""
command -v clang >/dev/null 2>&1 && i_clang=$(instructions clang -### -target arm-none-eabi -c x.c)
i_one=$(instructions "$vornd" -### -c x.d)
echo "static empty C program:                     ${i_floor:-(no static C library)}"
echo "clang -### -target arm-none-eabi -c x.c:    ${i_clang:-(clang is not installed)}"
echo "vornd -### -c x.d:                          $i_one (goal: at most 450,000: $(verdict "$i_one" 450000))"

declare -A per_input
for mode in c link; do
  flags=(-###)
  [[ "$mode" == c ]] && flags+=(-c)
  f100=()
  f1000=()
  for ((i = 0; i < 100; i++)); do f100+=("f$i.d"); done
  for ((i = 0; i < 1000; i++)); do f1000+=("f$i.d"); done
  a=$(cd in100 && instructions "$vornd" "${flags[@]}" "${f100[@]}")
  b=$(cd in1000 && instructions "$vornd" "${flags[@]}" "${f1000[@]}")
  c=$(cd in10000 && instructions "$vornd" "${flags[@]}" @"$work/list10000")
  per_input[$mode,small]=$(((b - a) / 900))
  per_input[$mode,large]=$(((c - b) / 9000))
  echo "vornd ${flags[*]}: 100 inputs $a, 1,000 inputs $b, 10,000 from a response file $c"
  for range in small large; do
    echo "  per extra input ($([[ $range == small ]] && echo "100 to 1,000" || echo "1,000 to 10,000")):" \
      "${per_input[$mode,$range]} (goal: at most 40,000: $(verdict "${per_input[$mode,$range]}" 40000))"
  done
done

echo
echo "== Peak memory with 10,000 inputs"
rss_c=$(cd in10000 && peak_kib "$vornd" -### -c @"$work/list10000")
rss_link=$(cd in10000 && peak_kib "$vornd" -### @"$work/list10000")
rss_one=$(peak_kib "$vornd" -### -c x.d)
echo "vornd -### -c x.d:            $rss_one KiB"
echo "vornd -### -c (10,000 inputs): $rss_c KiB (goal: under 8,192 KiB: $(verdict "$rss_c" 8191))"
echo "vornd -### (10,000 inputs):    $rss_link KiB (goal: under 8,192 KiB: $(verdict "$rss_link" 8191))"

echo
echo "== The table of bench/README.md"
echo "| | Measured | Goal |"
echo "|---|---|---|"
[[ -n "$i_floor" ]] && echo "| static empty C program (the floor) | $(grouped "$i_floor") instructions | |"
[[ -n "$i_clang" ]] && echo "| \`clang -### -target arm-none-eabi -c x.c\` | $(grouped "$i_clang") instructions | |"
echo "| \`vornd -### -c x.d\` | $(grouped "$i_one") instructions | at most 450,000 |"
echo "| each extra input, \`vornd -### -c\`, 100 to 1,000 inputs | $(grouped "${per_input[c,small]}") | at most 40,000 |"
echo "| each extra input, \`vornd -### -c\`, 1,000 to 10,000 inputs | $(grouped "${per_input[c,large]}") | at most 40,000 |"
echo "| each extra input, \`vornd -###\` (link), 100 to 1,000 inputs | $(grouped "${per_input[link,small]}") | at most 40,000 |"
echo "| each extra input, \`vornd -###\` (link), 1,000 to 10,000 inputs | $(grouped "${per_input[link,large]}") | at most 40,000 |"
echo "| peak memory, \`vornd -### -c\`, 10,000 inputs | $(grouped "$rss_c") KiB | under 8,192 KiB |"
echo "| peak memory, \`vornd -###\` (link), 10,000 inputs | $(grouped "$rss_link") KiB | under 8,192 KiB |"

[[ $times -eq 1 ]] || exit 0

# hyperfine from Debian when it can be installed; otherwise a Python loop.
if ! command -v hyperfine >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends hyperfine >/dev/null 2>&1 || true
fi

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
spent = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    spent.append(time.perf_counter() - start)
print("%.3f" % (sum(spent) / len(spent) * 1000))
EOF
  fi
}

echo
echo "== Wall time (ms)"
[[ -n "$floor" ]] && echo "static empty C program: $(mean_ms 300 "$floor")"
command -v clang >/dev/null 2>&1 && echo "clang -### -target arm-none-eabi -c x.c: $(mean_ms 100 clang -### -target arm-none-eabi -c x.c)"
echo "vornd -### -c x.d: $(mean_ms 300 "$vornd" -### -c x.d)"
for mode in c link; do
  flags=(-###)
  [[ "$mode" == c ]] && flags+=(-c)
  f1000=()
  for ((i = 0; i < 1000; i++)); do f1000+=("f$i.d"); done
  t1000=$(cd in1000 && mean_ms 10 "$vornd" "${flags[@]}" "${f1000[@]}")
  t10000=$(cd in10000 && mean_ms 5 "$vornd" "${flags[@]}" @"$work/list10000")
  echo "vornd ${flags[*]}: 1,000 inputs $t1000, 10,000 inputs (a response file) $t10000"
done
