/*
 * Runs the ldc2 back end and returns its status as the program's.
 */
#include "backends/backend.h"

int main(int argc, char** argv) { return backends::backend_main(backends::brekd_backend(), argc, argv); }
