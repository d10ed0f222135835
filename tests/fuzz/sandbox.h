// The fuzz targets' sandbox: no process is ever started, and while armed no
// file outside the scratch directory is created, written or removed.
#pragma once

#include <string>

// Where writes are allowed (and /dev/null).
void sandbox_set_scratch(const std::string& dir);
// One more allowed tree: the fuzzer's artifact paths.
void sandbox_allow_prefix(const std::string& prefix);
// Armed while a target works on an input; the fuzzer's own writes happen
// between inputs.
void sandbox_arm(bool armed);
