/* The C file of main.d's build. */
int perimeter(int width, int height)
{
    return 2 * (width + height);
}
