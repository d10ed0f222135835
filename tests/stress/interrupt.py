#!/usr/bin/env python3
"""Clean-up under stress: many builds at once with the stand-in tools, some
interrupted at a random moment, then checks of what they left behind.

Each build runs in a process group of its own with a private temporary
directory shared by all builds.  A build is interrupted in one of these ways
(or not at all):
  - SIGINT, SIGTERM or SIGHUP to its whole process group, as a terminal's
    interrupt key, a job-control kill or a closing terminal does;
  - SIGINT, SIGTERM, SIGHUP or SIGQUIT to the driver alone, as a build tool
    that stops its command does;
  - its standard error losing its reader ("vornd ... 2>&1 | head" once head
    has had enough): the driver, run with -v or -time so that it writes
    there between the steps, dies of SIGPIPE at its next write;
  - a tool dying of a signal (VORN_STANDIN_SIGNAL) or failing
    (VORN_STANDIN_EXIT).
The tools sleep a little (VORN_STANDIN_SLEEP) to widen the window.

Once every build and every process it started has ended:
  - the temporary directory is empty;
  - every output named with -o (and every object -c makes) is either absent
    or complete: the stand-in's whole text, up to its last line;
  - a build that exited with 0 has all its outputs, complete;
  - a build whose standard error was closed either finished (status 0) or
    died of SIGPIPE: a broken pipe of the driver's own is no error of a tool.

usage: interrupt.py --vornd PATH [--builds N] [--jobs N] [--seed N] [--time-limit S] [--ways LIST]
"""
import argparse
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Variables of the calling environment that would change what the driver or
# the stand-ins do.
CLEARED = {"COMPILER_PATH", "LIBRARY_PATH", "LPATH", "GCC_EXEC_PREFIX"}
CLEARED_PREFIXES = ("VORN_", "DRELL_", "COLLECT_")

D_SOURCE = "module m; void main() {}\n"


class Build:
    def __init__(self, number, kind, interruption, work, tools_sleep, rng):
        self.number = number
        self.kind = kind
        self.interruption = interruption
        self.work = work
        self.sleep = tools_sleep
        self.rng = rng
        self.process = None
        self.started = 0.0
        self.signal_at = None
        self.signalled = False
        self.status = None
        self.ended_at = None
        self.stderr = ""

    # The command line and the outputs it names, in the build's directory.
    def command(self, vornd):
        how, detail = self.interruption
        # A build whose standard error is closed writes there between steps.
        extra = [detail] if how == "stderr" else []
        if self.kind == "compile":
            return [vornd] + extra + ["-c", "x.d", "-o", "out.o"], {"out.o": "as"}
        if self.kind == "compile-pipe":
            return [vornd] + extra + ["-pipe", "-c", "x.d", "-o", "out.o"], {"out.o": "as"}
        if self.kind == "compile-several":
            return [vornd] + extra + ["-c", "a.d", "b.d", "c.d"], {"a.o": "as", "b.o": "as", "c.o": "as"}
        if self.kind == "link":
            return [vornd] + extra + ["x.d", "y.o", "-o", "prog"], {"prog": "tallow"}
        if self.kind == "link-several":
            return [vornd] + extra + ["a.d", "b.d", "y.o", "-o", "prog"], {"prog": "tallow"}
        raise AssertionError(self.kind)

    def environment(self, base):
        env = dict(base)
        sleeps = ",".join("%s:%.3f" % (tool, seconds) for tool, seconds in self.sleep.items())
        if sleeps:
            env["VORN_STANDIN_SLEEP"] = sleeps
        how, detail = self.interruption
        if how == "child-signal":
            env["VORN_STANDIN_SIGNAL"] = detail
        elif how == "child-exit":
            env["VORN_STANDIN_EXIT"] = detail
        return env


def clean_environment(tmpdir):
    env = {}
    for name, value in os.environ.items():
        if name in CLEARED or name.startswith(CLEARED_PREFIXES):
            continue
        env[name] = value
    for name in ("TMPDIR", "TMP", "TEMP"):
        env[name] = tmpdir
    return env


INTERRUPTIONS = [
    ("none", None),
    ("group", signal.SIGINT),
    ("group", signal.SIGTERM),
    ("group", signal.SIGHUP),
    ("driver", signal.SIGINT),
    ("driver", signal.SIGTERM),
    ("driver", signal.SIGHUP),
    ("driver", signal.SIGQUIT),
    ("stderr", None),
    ("child-signal", None),
    ("child-exit", None),
]


def plan(count, rng, root, ways):
    kinds = ["compile", "compile-pipe", "compile-several", "link", "link-several"]
    interruptions = [entry for entry in INTERRUPTIONS if entry[0] in ways]
    builds = []
    for number in range(count):
        kind = kinds[number % len(kinds)]
        how, detail = interruptions[rng.randrange(len(interruptions))]
        tools = ["brekd", "as"] + (["tallow"] if kind.startswith("link") else [])
        if how == "child-signal":
            detail = "%s:%d" % (rng.choice(tools), rng.choice([signal.SIGKILL, signal.SIGTERM, signal.SIGSEGV]))
        elif how == "child-exit":
            detail = "%s:%d" % (rng.choice(tools), rng.choice([1, 3]))
        elif how == "stderr":
            detail = rng.choice(["-v", "-time"])
        sleep = {tool: rng.uniform(0.0, 0.15) for tool in tools}
        work = os.path.join(root, "b%02d" % number)
        os.makedirs(work)
        for name in ("x.d", "a.d", "b.d", "c.d"):
            with open(os.path.join(work, name), "w") as f:
                f.write(D_SOURCE)
        with open(os.path.join(work, "y.o"), "w") as f:
            f.write("an object the linker stand-in copies\n")
        builds.append(Build(number, kind, (how, detail), work, sleep, rng))
    return builds


def start(build, vornd, env):
    argv, _ = build.command(vornd)

    def child_setup():
        # The runner may ignore some of these, and an ignored signal is
        # inherited.  A quit dumps core: none is written.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE):
            signal.signal(sig, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    build.process = subprocess.Popen(argv, cwd=build.work, env=build.environment(env), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True,
                                     preexec_fn=child_setup)
    build.started = time.monotonic()
    if build.interruption[0] in ("group", "driver", "stderr"):
        # Any moment from start-up to the last tool.
        build.signal_at = build.started + build.rng.uniform(0.0, 0.45)


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def complete_output(path, tool):
    with open(path, "rb") as f:
        data = f.read()
    return data.startswith(b"standin tool=" + tool.encode() + b"\n") and data.endswith(
        b"end tool=" + tool.encode() + b"\n")


def check(build, vornd, failures):
    _, outputs = build.command(vornd)
    for name, tool in outputs.items():
        path = os.path.join(build.work, name)
        if os.path.exists(path):
            if not complete_output(path, tool):
                failures.append("build %d (%s, %s): %s is half-written" % (build.number, build.kind,
                                                                         build.interruption, name))
        elif build.status == 0:
            failures.append("build %d (%s, %s): exited with 0 but %s is missing" % (build.number, build.kind,
                                                                                  build.interruption, name))
    how = build.interruption[0]
    if how == "none" and build.status != 0:
        failures.append("build %d (%s): failed with status %s: %s" % (build.number, build.kind, build.status,
                                                                     build.stderr.strip()))
    if how in ("child-signal", "child-exit") and build.status == 0:
        failures.append("build %d (%s, %s): a failing tool went unnoticed" % (build.number, build.kind,
                                                                            build.interruption))
    if how == "stderr" and build.status not in (0, -signal.SIGPIPE):
        failures.append("build %d (%s, %s): ended with status %s after its standard error closed"
                        % (build.number, build.kind, build.interruption, build.status))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vornd", required=True)
    parser.add_argument("--builds", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--time-limit", type=float, default=60.0)
    parser.add_argument("--keep", action="store_true", help="keep the scratch directory")
    parser.add_argument("--ways", default="none,group,driver,stderr,child-signal,child-exit",
                        help="comma-separated interruptions to choose from")
    args = parser.parse_args()

    if os.name != "posix":
        print("interrupt.py: needs process groups and POSIX signals; skipped")
        return 0

    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    print("interrupt.py: seed %d, %d builds, %d at a time" % (seed, args.builds, args.jobs))
    vornd = os.path.abspath(args.vornd)
    root = tempfile.mkdtemp(prefix="vorn-stress-")
    tmpdir = os.path.join(root, "tmp")
    os.makedirs(tmpdir)
    env = clean_environment(tmpdir)
    builds = plan(args.builds, rng, root, args.ways.split(","))
    deadline = time.monotonic() + args.time_limit
    failures = []

    waiting = list(builds)
    running = []
    ended = []
    while (waiting or running) and time.monotonic() < deadline:
        while waiting and len(running) < args.jobs:
            build = waiting.pop(0)
            start(build, vornd, env)
            running.append(build)
        now = time.monotonic()
        for build in list(running):
            if build.signal_at is not None and not build.signalled and now >= build.signal_at:
                build.signalled = True
                how, signum = build.interruption
                try:
                    if how == "stderr":
                        build.process.stderr.close()
                    elif how == "group":
                        os.killpg(build.process.pid, signum)
                    else:
                        os.kill(build.process.pid, signum)
                except ProcessLookupError:
                    pass
            if build.process.poll() is not None:
                build.status = build.process.returncode
                if not build.process.stderr.closed:
                    build.stderr = build.process.stderr.read().decode(errors="replace")
                    build.process.stderr.close()
                running.remove(build)
                ended.append(build)
        time.sleep(0.005)

    if waiting or running:
        failures.append("time limit of %gs reached with %d builds unfinished" % (args.time_limit,
                                                                                len(waiting) + len(running)))
        for build in running:
            os.killpg(build.process.pid, signal.SIGKILL)
            build.process.wait()

    # Tools left running by a driver that was stopped alone end by themselves.
    linger_deadline = time.monotonic() + 10
    for build in ended:
        while group_alive(build.process.pid) and time.monotonic() < linger_deadline:
            time.sleep(0.01)
        if group_alive(build.process.pid):
            failures.append("build %d: its tools still run after the driver ended" % build.number)
            os.killpg(build.process.pid, signal.SIGKILL)

    for build in ended:
        check(build, vornd, failures)
    leftovers = sorted(os.listdir(tmpdir))
    if leftovers:
        failures.append("the temporary directory is not empty: %s" % " ".join(leftovers))

    statuses = {}
    for build in ended:
        key = "%s/%s" % (build.interruption[0], "ok" if build.status == 0 else
                         ("signal %d" % -build.status if build.status < 0 else "exit %d" % build.status))
        statuses[key] = statuses.get(key, 0) + 1
    print("interrupt.py: " + ", ".join("%s: %d" % item for item in sorted(statuses.items())))

    if args.keep or failures:
        print("interrupt.py: scratch directory kept: %s" % root)
    else:
        shutil.rmtree(root)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
