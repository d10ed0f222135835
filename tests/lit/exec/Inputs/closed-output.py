# Runs a command with its standard output and standard error on a pipe whose
# reader has already gone, as "CMD 2>&1 | true" does once true has ended;
# the command's first write there meets a broken pipe.  Prints how the
# command ended: "exit=N" or "signal=N".
#   closed-output.py [--ignore-pipe] CMD...
# --ignore-pipe starts the command with SIGPIPE ignored.
import os
import signal
import subprocess
import sys

args = sys.argv[1:]
ignore_pipe = bool(args) and args[0] == "--ignore-pipe"
if ignore_pipe:
    args = args[1:]

read_end, write_end = os.pipe()
os.close(read_end)


def start():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN if ignore_pipe else signal.SIG_DFL)


code = subprocess.call(args, stdout=write_end, stderr=write_end, preexec_fn=start)
os.close(write_end)
print("signal=%d" % -code if code < 0 else "exit=%d" % code)
