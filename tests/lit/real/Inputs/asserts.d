// An assertion that fails: without -frelease the program reports it on
// standard error and fails; -frelease compiles it out and the program
// goes on to its end.
module asserts;

extern (C) int write(int fd, const(void)* buffer, size_t count);

pragma(inline, false) int three()
{
    return 3;
}

extern (C) int main()
{
    int x = three();
    assert(x == 4, "x is not four");
    immutable text = "after the assertion\n";
    write(1, text.ptr, text.length);
    return 0;
}
