# Usage: build-run.py VORND TARGET OUT SWITCHES-AND-INPUTS...
# One row of the real-program lane: builds OUT in OUT's directory, with a
# temporary directory of its own (OUT.tmp, made fresh), then, when the
# build succeeded, runs OUT on the emulated machine under a time limit.
# TARGET is
#     BOARD            a board of the tree: the build is
#                      VORND -specs=BOARD.specs SWITCHES-AND-INPUTS... -o OUT
#                      and the program runs on qemu-system-arm -M BOARD;
#     plain:MACHINE    no board: VORND SWITCHES-AND-INPUTS... -o OUT, the
#                      runtime's own _start and ld's built-in script, run on
#                      qemu-system-arm -M MACHINE.
# Prints, in this order, for FileCheck:
#     the driver's messages (standard output and error), as they are
#     build: exit=N
#     program: none | program: left behind      (only after a failed build)
#     the program's standard output, as it is
#     stderr: LINE                              (each line of its standard error)
#     run: exit=N                               (124: it did not end in time)
#     left in TMPDIR: NAME                      (each temporary file left behind)
import os
import shutil
import subprocess
import sys

BUILD_SECONDS = 600
RUN_SECONDS = 60

vornd, target, out = sys.argv[1:4]
vornd = os.path.abspath(vornd)
args = sys.argv[4:]
out = os.path.abspath(out)
workdir = os.path.dirname(out)
tmpdir = out + ".tmp"
shutil.rmtree(tmpdir, ignore_errors=True)
os.makedirs(tmpdir)
if os.path.exists(out):
    os.remove(out)

env = dict(os.environ)
for name in ("TMPDIR", "TMP", "TEMP"):
    env[name] = tmpdir

if target.startswith("plain:"):
    machine = target[len("plain:"):]
    specs = []
    # The boards with a sound device: no sound, and no messages about it.
    machine_args = ["-audiodev", "none,id=none", "-global", "pl041.audiodev=none"]
else:
    machine = target
    specs = ["-specs=%s.specs" % target]
    machine_args = []

build = subprocess.run([vornd] + specs + args + ["-o", out], cwd=workdir,
                       env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=BUILD_SECONDS)
sys.stdout.write(build.stdout.decode("utf-8", "replace"))
print("build: exit=%d" % build.returncode)
if build.returncode != 0:
    print("program: left behind" if os.path.exists(out) else "program: none")
else:
    # The emulator's own time limit: coreutils timeout ends it with 124.
    run = subprocess.run(["timeout", "--kill-after=5", str(RUN_SECONDS), "qemu-system-arm",
                          "-M", machine, "-nographic"] + machine_args + [
                          "-semihosting-config", "enable=on,target=native", "-kernel", out],
                         cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    sys.stdout.write(run.stdout.decode("utf-8", "replace"))
    for line in run.stderr.decode("utf-8", "replace").splitlines():
        print("stderr: " + line)
    print("run: exit=%d" % run.returncode)
for name in sorted(os.listdir(tmpdir)):
    print("left in TMPDIR: " + name)
