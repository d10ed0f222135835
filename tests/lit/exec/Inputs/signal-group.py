# Runs a command in a process group of its own, waits until the directory
# DIR holds a file (the driver makes its temporary names before it starts
# the tool that writes them) and a little longer, so the tool is running,
# then sends SIGNAL to the whole group, as a terminal's interrupt key does
# (or its closing, for SIGHUP).  Prints how the command ended: "exit=N" or
# "signal=N".
#   signal-group.py [--ignore-int] [--ignore=SIGNAME]... SIGNAL DIR CMD...
# --ignore-int (the same as --ignore=SIGINT) starts the command with SIGINT
# ignored; --ignore=SIGHUP starts it as nohup does.
import os
import resource
import signal
import subprocess
import sys
import time

args = sys.argv[1:]
ignored = set()
while args and args[0].startswith("--ignore"):
    ignored.add(signal.SIGINT if args[0] == "--ignore-int" else getattr(signal, args[0].split("=", 1)[1]))
    args = args[1:]
signum = getattr(signal, args[0])
watched = args[1]
command = args[2:]


# The test runner may itself ignore some of these, and an ignored signal is
# inherited: set every disposition explicitly.  A quit signal dumps core:
# none is written.
def start():
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE):
        signal.signal(sig, signal.SIG_IGN if sig in ignored else signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


child = subprocess.Popen(command, start_new_session=True, preexec_fn=start)
deadline = time.monotonic() + 30
while not os.listdir(watched) and child.poll() is None and time.monotonic() < deadline:
    time.sleep(0.02)
time.sleep(0.3)
if child.poll() is None:
    os.killpg(child.pid, signum)
try:
    code = child.wait(timeout=30)
except subprocess.TimeoutExpired:
    os.killpg(child.pid, signal.SIGKILL)
    print("timeout")
    sys.exit(1)
sys.stderr.flush()
print("signal=%d" % -code if code < 0 else "exit=%d" % code)
