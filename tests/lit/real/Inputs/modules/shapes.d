// The second module of main.d.
module shapes;

struct Rect
{
    int width, height;
}

int area(Rect r)
{
    return r.width * r.height;
}

string describe(Rect r)
{
    return r.width == r.height ? "a square\n" : "a rectangle\n";
}
