# Runs a command in a process group of its own, waits until the directory
# DIR holds a file (the driver makes its temporary names before it starts
# the tool that writes them) and a little longer, so the tool is running,
# then sends SIGNAL to the whole group, as a terminal's interrupt key does.
# Prints how the command ended: "exit=N" or "signal=N".
#   signal-group.py [--ignore-int] SIGNAL DIR CMD...
# --ignore-int starts the command with SIGINT ignored.
import os
import signal
import subprocess
import sys
import time

args = sys.argv[1:]
ignore_int = args[0] == "--ignore-int"
if ignore_int:
    args = args[1:]
signum = getattr(signal, args[0])
watched = args[1]
command = args[2:]


# The test runner may itself ignore SIGINT, and an ignored signal is
# inherited: set both dispositions explicitly.
def start():
    signal.signal(signal.SIGINT, signal.SIG_IGN if ignore_int else signal.SIG_DFL)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)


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
