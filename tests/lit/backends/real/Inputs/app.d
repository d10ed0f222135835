// A betterC module with what a small firmware uses: a struct, a template,
// 64-bit division (a call to __aeabi_uldivmod), an assert, a version block
// and a string import.
module app;

struct Counter { uint count; void bump() { ++count; } }

T twice(T)(T value) { return value + value; }

extern(C) ulong per_second(ulong ticks, ulong hz) {
  assert(hz != 0);
  return ticks / hz;
}

version (Board) {
  extern(C) immutable char[5] board_name = "board";
} else {
  static assert(0, "no board named");
}

extern(C) immutable(char)* greeting() { return import("greeting.txt").ptr; }

extern(C) uint step() {
  Counter c;
  foreach (i; 0 .. 3) c.bump();
  return twice(c.count);
}
