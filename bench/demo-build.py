#!/usr/bin/env python3
# The wall time of the README demo's build line with the real tool chain,
#     vornd -specs=mps2-an385.specs -O2 examples/ledger.d examples/crc32.c -o ledger.elf
# and the driver's own share of it: the same line under -###, which does
# everything the driver does (intake, spec files, self specs, multilib
# selection, every command line) but runs no child.  Each is run RUNS
# times (default 20) after one warm-up run; the median, the fastest and
# the slowest are printed, then the share of the medians, then what each
# child took (user + system CPU time, the mean of RUNS runs under -time).
#   bench/demo-build.py [TREE [RUNS]]
# TREE is an installation tree with the runtime (default
# build/demo-install, which scripts/demo makes).
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "demo-install"))
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
vornd = os.path.join(tree, "bin", "vornd")
if not os.access(vornd, os.X_OK):
    sys.exit("demo-build.py: %s is missing; run scripts/demo first" % vornd)

work = tempfile.mkdtemp(prefix="vorn-demo-build-")
try:
    tmp = os.path.join(work, "tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    line = [vornd, "-specs=mps2-an385.specs", "-O2",
            os.path.join(root, "examples", "ledger.d"), os.path.join(root, "examples", "crc32.c"),
            "-o", os.path.join(work, "ledger.elf")]

    def measure(words):
        times = []
        for i in range(runs + 1):
            start = time.perf_counter()
            subprocess.run(words, env=env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            if i > 0:
                times.append(time.perf_counter() - start)
        return times

    build = measure(line)
    driver = measure([line[0], "-###"] + line[1:])
    for name, times in (("whole build", build), ("vornd -###", driver)):
        print("%-12s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%d runs)"
              % (name, statistics.median(times) * 1e3, min(times) * 1e3, max(times) * 1e3, runs))
    print("driver's share of the build: %.1f %%"
          % (100 * statistics.median(driver) / statistics.median(build)))

    # -time reports "# NAME USER SYSTEM" for each child, in the order run.
    steps = {}
    for i in range(runs):
        report = subprocess.run([line[0], "-time"] + line[1:], env=env, check=True,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                universal_newlines=True).stderr
        for index, words in enumerate(l.split() for l in report.splitlines() if l.startswith("# ")):
            key = (index, words[1])
            steps[key] = steps.get(key, 0.0) + float(words[2]) + float(words[3])
    for (index, name), seconds in sorted(steps.items()):
        print("  child %d %-8s %7.1f ms CPU" % (index + 1, name, seconds / runs * 1e3))
finally:
    shutil.rmtree(work)
