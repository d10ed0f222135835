/* Triples an int, so scaled(4) gives 12. */
#define SCALE 3
int scaled(int x) { return x * SCALE; }
