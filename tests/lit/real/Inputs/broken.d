// A module with an error: the compiler's message reaches the user, the
// build fails with status 1 and leaves no file behind.
module broken;

extern (C) int main()
{
    return undefinedName + 1;
}
