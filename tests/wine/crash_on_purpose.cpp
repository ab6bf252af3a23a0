// A test program that fails in the two ways a Windows test run must never pass: it crashes, or
// it exits with status 0 before the test framework has finished. Run with a --gtest_filter that
// picks one of them.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(OnPurpose, WritesThroughANullPointer) {
    *static_cast<volatile int*>(nullptr) = 1;
}

TEST(OnPurpose, ExitsWithZeroBeforeTheEnd) {
    ExitProcess(0);
}

}  // namespace
