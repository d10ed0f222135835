// Conditional compilation: -fversion=Fast selects the other branch.
module versions;

extern (C) int write(int fd, const(void)* buffer, size_t count);

version (Fast)
    immutable greeting = "version Fast\n";
else
    immutable greeting = "no version\n";

extern (C) int main()
{
    write(1, greeting.ptr, greeting.length);
    version (Fast)
        return 1;
    else
        return 0;
}
