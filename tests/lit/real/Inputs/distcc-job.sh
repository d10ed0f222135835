# Usage: distcc-job.sh TREE WORK
# Compiles WORK/x.c through distcc against a distccd of its own on
# 127.0.0.1 and compiles it locally too; the two objects must match and the
# server's log must say that the server compiled the job.  The server runs
# on a free port, with a copy of the installation tree on its PATH (as an
# unprivileged user when this runs as root, so the copy lives where that
# user can reach it), and is stopped whatever happens.  Backing off and
# falling back to a local compile are turned off, so a failing server fails
# the test instead of going unnoticed.
set -euo pipefail
tree=$1
work=$2

# /tmp rather than TMPDIR: the test runner's own temporary directory is not
# for other users to enter.
server=$(mktemp -d /tmp/vorn-distcc.XXXXXX)
daemon=
cleanup() {
  if [[ -n $daemon ]]; then
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
  rm -rf "$server"
}
trap cleanup EXIT

cp -a "$tree" "$server/tree"
chmod 755 "$server"
chmod -R a+rX "$server/tree"
: >"$server/log"
chmod 666 "$server/log"
mkdir -m 1777 "$server/tmp"
mkdir "$server/client"

port=$(python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')

user_args=()
if [[ $(id -u) -eq 0 ]]; then
  user_args=(--user nobody)
fi
env PATH="$server/tree/bin:/usr/bin:/bin" TMPDIR="$server/tmp" \
  distccd --daemon --no-detach --allow 127.0.0.1 --listen 127.0.0.1 --port "$port" \
  --enable-tcp-insecure "${user_args[@]}" --log-file "$server/log" --log-level info \
  </dev/null >/dev/null 2>&1 &
daemon=$!

# Ready once it accepts a connection.
for _ in $(seq 100); do
  if python3 -c 'import socket, sys
socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()' "$port" 2>/dev/null; then
    break
  fi
  sleep 0.1
done

cd "$work"
env PATH="$server/tree/bin:$PATH" DISTCC_HOSTS="127.0.0.1:$port" DISTCC_BACKOFF_PERIOD=0 \
  DISTCC_FALLBACK=0 DISTCC_DIR="$server/client" \
  timeout 120 distcc vornd -c -mthumb -mcpu=cortex-m3 -O2 x.c -o remote.o
"$server/tree/bin/vornd" -c -mthumb -mcpu=cortex-m3 -O2 x.c -o local.o
cmp remote.o local.o
echo "objects match"
grep -E "COMPILE_OK|completed ok" "$server/log"
