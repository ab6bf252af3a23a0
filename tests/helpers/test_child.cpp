// Started by the process tests: writes its arguments and working folder, one a line, to the
// file "child-report.txt" in its working folder, then exits with the code given first, or, when
// its working folder holds "child-exit-code.txt", with the unsigned number in that file (for a
// child started with a command line the test does not choose).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "helpers/crash_report.h"

int main(int argc, char** argv) {
    vu::test::ExitOnUnhandledException();
    std::ofstream report("child-report.txt", std::ios::binary | std::ios::trunc);
    report << std::filesystem::current_path().string() << '\n';
    for (int i = 1; i < argc; ++i) report << argv[i] << '\n';
    report.close();
    unsigned long fixedCode = 0;
    if (std::ifstream("child-exit-code.txt") >> fixedCode) {
        return static_cast<int>(static_cast<unsigned>(fixedCode));
    }
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
