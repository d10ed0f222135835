# Usage: on-board.sh BOARD PROGRAM
# Runs PROGRAM on the emulated MPS2 BOARD (mps2-an385 or mps2-an386):
# semihosting brings its output here and its exit status back as this
# script's; coreutils timeout ends a program that does not end within 60
# seconds, with status 124.
exec timeout --kill-after=5 60 qemu-system-arm -M "$1" -nographic \
  -semihosting-config enable=on,target=native -kernel "$2" </dev/null
