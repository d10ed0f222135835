# Runs a command and prints how it ended, "exit=N" or "signal=N", so a test
# can check the exact status (lit's "not" only tells zero from non-zero).
# With --timed it also prints "seconds=N", the whole seconds it took.
import subprocess
import sys
import time

args = sys.argv[1:]
timed = bool(args) and args[0] == "--timed"
if timed:
    args = args[1:]
start = time.monotonic()
code = subprocess.call(args)
elapsed = time.monotonic() - start
sys.stderr.flush()
print("signal=%d" % -code if code < 0 else "exit=%d" % code)
if timed:
    print("seconds=%d" % int(elapsed))
