// The end-to-end driver tests' D module for a bare-metal ARM board, in the
// subset the demo compiler proper translates: it knows only functions of
// the form
//     int NAME() { return EXPRESSION; }
// so this is all the program does: main returns the answer, computed by a
// function with D linkage (its symbol is _D5hello6answerFZi).
module hello;

int answer()
{
    return 40 + 2;
}

extern (C) int main()
{
    return answer();
}
