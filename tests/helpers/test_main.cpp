// The main function of every test program.
#include <gtest/gtest.h>

#include "helpers/crash_report.h"

int main(int argc, char** argv) {
    vu::test::ExitOnUnhandledException();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
