// D language driver: rewrites the decoded command line so that a link of D
// code gets the D runtime and its companion libraries.  Owns no state.
#pragma once

#include <vector>

struct cl_decoded_option;

// Adds the runtime library `orvium2` (or the one named by -defaultlib= or
// -debuglib=), the C++, math, thread and real-time libraries, moves the
// user's own mentions of those behind it, drops the options only this
// driver knows and handles -fonly=.  DECODED may be replaced by a new list
// whose element 0 stays the program name; ADDED_LIBRARIES (0 on entry) is
// then the number of linker inputs added.  Every record stays valid for the
// whole run.
void lang_specific_driver(std::vector<cl_decoded_option>& decoded, int& added_libraries);

// The hook run before linking; non-zero would count as an error.
int lang_specific_pre_link();
