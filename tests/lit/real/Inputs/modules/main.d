// Two D modules and a C file in one build: main imports shapes (the other
// module on the command line) and calls perimeter, in perimeter.c.
module main;

import shapes;

extern (C) int write(int fd, const(void)* buffer, size_t count);
extern (C) int perimeter(int width, int height);

extern (C) int main()
{
    auto r = Rect(3, 4);
    immutable text = describe(r);
    write(1, text.ptr, text.length);
    return area(r) + perimeter(r.width, r.height);  // 12 + 14
}
