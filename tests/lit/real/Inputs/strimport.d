// A string import: the text of banner.txt, found through -J, becomes part
// of the program.
module strimport;

extern (C) int write(int fd, const(void)* buffer, size_t count);

enum banner = import("banner.txt");

extern (C) int main()
{
    write(1, banner.ptr, banner.length);
    return cast(int) banner.length;
}
