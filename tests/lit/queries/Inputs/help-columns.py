# Checks the columns of the usage text read from standard input: every entry
# line has its description in column 28 (a spelling too long for that is
# followed by one blank, or ends the line and the description starts the next
# one in column 28), every continuation line is indented to column 28.
import re
import sys

lines = sys.stdin.read().split("\n")
start = lines.index("Options:") + 1
end = lines.index("", start)
bad = []
expect_continuation = False
for number, line in enumerate(lines[start:end], start + 1):
    if expect_continuation:
        ok = re.match(r" {27}\S", line) is not None
        expect_continuation = False
    elif line.startswith("  ("):
        ok = True
    elif re.match(r" {27}\S", line):
        ok = True
    elif re.match(r"  \S.{0,23}? +\S", line) and line[26] == " " and line[27] != " ":
        ok = len(line[:27].rstrip()) <= 26
    elif re.match(r"  \S{25,} \S", line):
        ok = True
    elif re.match(r"  \S{26,}$", line):
        ok = True
        expect_continuation = True
    else:
        ok = False
    if not ok:
        bad.append("%d: %r" % (number, line))
if bad:
    print("misplaced help lines:\n" + "\n".join(bad))
    sys.exit(1)
print("help columns ok")
