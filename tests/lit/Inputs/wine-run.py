# Runs a program of a Windows build under wine, as "wine-run.py WINE PROGRAM
# ARGS...", so that a test written in POSIX terms sees what it would see
# on a Windows machine with Windows tools:
#   PATH      each directory, in Windows form, goes in front of the Windows
#             PATH (wine's WINEPATH);
#   TMPDIR    (else TMP, else TEMP) becomes TMP and TEMP, which the Windows
#             temporary-directory lookup reads;
#   output    the line ends of standard output and standard error come back
#             as "\n", as a Windows tool reading them in text mode sees them;
#             both streams share one pipe when the test joined them (2>&1),
#             so their order is kept;
#   status    the program's exit code.
# Every other variable passes unchanged.  Wine itself keeps a plain PATH and
# the TMPDIR it was started with, so every run meets the one wineserver the
# test run keeps alive.  The wine prefix must hold no TMP or TEMP of its own
# (scripts/test-windows removes them), else those would win.
import os
import subprocess
import sys
import threading


def windows_path(path):
    # Wine's drive Z: is the POSIX root.
    if path.startswith("/"):
        path = "Z:" + path
    return path.replace("/", "\\")


def environment():
    env = dict(os.environ)
    env["WINEPATH"] = ";".join(windows_path(d) for d in env.get("PATH", "").split(":") if d)
    env["PATH"] = env.get("VORN_WINE_UNIX_PATH", os.defpath)
    temp = env.get("TMPDIR") or env.get("TMP") or env.get("TEMP")
    for name in ("TMPDIR", "TMP", "TEMP"):
        env.pop(name, None)
    if temp:
        env["WINETMP"] = env["WINETEMP"] = windows_path(temp)
    if "VORN_WINE_TMPDIR" in env:
        env["TMPDIR"] = env["VORN_WINE_TMPDIR"]
    # The relay's own settings are not the program's business.
    env.pop("VORN_WINE_UNIX_PATH", None)
    env.pop("VORN_WINE_TMPDIR", None)
    return env


def copy_text(source, fd):
    # A "\r" at the end of one read may start the "\r\n" of the next.
    pending = b""
    while True:
        data = source.read1(65536)
        if not data:
            break
        data = pending + data
        pending = b""
        if data.endswith(b"\r"):
            data, pending = data[:-1], b"\r"
        os.write(fd, data.replace(b"\r\n", b"\n"))
    if pending:
        os.write(fd, pending)


def same_file(fd1, fd2):
    try:
        a, b = os.fstat(fd1), os.fstat(fd2)
    except OSError:
        return False
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: wine-run.py WINE PROGRAM [ARG...]\n")
        return 2
    wine, program, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    joined = same_file(1, 2)
    child = subprocess.Popen([wine, program] + args, env=environment(), stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT if joined else subprocess.PIPE)
    copiers = [threading.Thread(target=copy_text, args=(child.stdout, 1))]
    if not joined:
        copiers.append(threading.Thread(target=copy_text, args=(child.stderr, 2)))
    for copier in copiers:
        copier.start()
    for copier in copiers:
        copier.join()
    code = child.wait()
    # A wine that was itself killed reports it the POSIX way.
    return 128 - code if code < 0 else code


if __name__ == "__main__":
    sys.exit(main())
