#pragma once
// Paths that CTest hands to the test programs through the environment.

#include <string>

namespace vu::test {

// The path in the environment variable, in the program's own form: the environment holds Unix
// paths, which the Windows build under Wine reaches through drive Z: with backslashes. Empty
// when the variable is unset.
std::string PathFromEnvironment(const char* name);

}  // namespace vu::test
