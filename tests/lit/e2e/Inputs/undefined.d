module undefined;

extern (C) int main()
{
    return missing() + 1;
}
