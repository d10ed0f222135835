# Usage: argv-lines.py LOG
# One line per run the stand-in logged: its arguments after the program
# name, separated by blanks, so a test checks a whole command line at once.
import sys

args = None
with open(sys.argv[1], encoding="utf-8") as log:
    for line in log:
        line = line.rstrip("\n")
        if line.startswith("tool="):
            args = []
        elif line.startswith("argv[") and "]=" in line and "@" not in line.split("]=")[0]:
            index = int(line[5:line.index("]")])
            if index > 0:
                args.append(line.split("]=", 1)[1])
        elif line.startswith("end tool="):
            print(" ".join(args))
