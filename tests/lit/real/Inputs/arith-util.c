/* The C half of arith.d. */
int weigh(int a, int b)
{
    return a * 3 + b;
}
