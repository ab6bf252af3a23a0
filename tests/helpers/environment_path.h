#pragma once
// Paths the test command hands the test programs in environment variables.

#include <string>

namespace vu::test {

// The path in the environment variable, as this program reaches it: the variables hold Unix
// paths, which the Windows build under Wine reaches through drive Z:. Empty when unset.
std::string PathFromEnvironment(const char* name);

}  // namespace vu::test
