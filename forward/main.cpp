/*
 * Passes the command line to forward_main and exits with its result.
 */
#include "forward/forward.h"

int main(int argc, char** argv) { return forward::forward_main(argc, argv); }
