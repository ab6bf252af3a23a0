#pragma once
// Windows test programs end with a non-zero status when an exception goes unhandled, after
// saying which. Without this, Wine starts its debugger, which races the program's exit: a
// crashed program sometimes ends with status 0.

#if defined(_WIN32)

#include <windows.h>

#include <cstdio>

namespace vu::test {

inline constexpr UINT kUnhandledExceptionExitCode = 3;

inline LONG WINAPI ReportUnhandledException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    std::fprintf(stderr, "unhandled exception %08lX at %p\n", record.ExceptionCode,
                 record.ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kUnhandledExceptionExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

inline void ExitOnUnhandledException() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&ReportUnhandledException);
}

}  // namespace vu::test

#else

namespace vu::test {

// Elsewhere a crash already ends the program with a failing status.
inline void ExitOnUnhandledException() {}

}  // namespace vu::test

#endif
