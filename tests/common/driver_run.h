// A fresh driver run inside one process (fuzz targets, benchmarks): every
// record back to its start, then the start-up steps up to multilib selection.
#pragma once

#include <vector>

// Every record of the run as a new process finds it; spec files are never
// searched for (an "%include" reads the name as it is, from the working
// directory).
void fresh_run();

// The start-up of a run with the command line ARGV (ARGV[0] the program
// name): decoding, intake, the spec store and the self specs, the search
// prefixes, switch validation and multilib selection.  No query is answered
// and nothing is compiled.
void start_up(std::vector<const char*> argv);
