/*
 * Checks CallGuarded, which runs a callable and returns true only when it returns normally. The
 * case table mixes ordinary returns, C++ throws of class and non-class values, a Windows
 * structured exception and a write through null. Off Windows, the two structured helpers throw a
 * C++ exception instead, so every case keeps the same expected answer. Further tests cover
 * repeated calls, nested guards and guarding on a second thread.
 */
#include "platform/guarded_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vu::platform {
namespace {

// One row of the table: a name printed on failure, the body handed to CallGuarded, and whether
// CallGuarded must report a normal return.
struct GuardCase {
    const char* name;
    std::function<void()> body;
    bool returnsNormally;
};

void RaiseStructured() {
#if defined(_WIN32)
    // Raises a software exception with no arguments. Only the caller's guard can stop it.
    RaiseException(0xE0000001, 0, 0, nullptr);
#else
    throw std::runtime_error("raised");
#endif
}

void WriteThroughNull() {
#if defined(_WIN32)
    *static_cast<volatile int*>(nullptr) = 1;
#else
    throw std::runtime_error("no structured exceptions here");
#endif
}

// The last row shows that an exception caught inside the body itself still counts as a normal
// return.
const GuardCase kGuardCases[] = {
    {"returns", [] {}, true},
    {"throws a C++ exception", [] { throw std::runtime_error("host failure"); }, false},
    {"throws a non-class value", [] { throw 42; }, false},
    {"raises a structured exception", RaiseStructured, false},
    {"writes through a null pointer", WriteThroughNull, false},
    {"handles its own exception", [] {
         try {
             throw std::runtime_error("handled inside");
         } catch (const std::exception&) {
         }
     }, true},
};

TEST(CallGuarded, AnswersWhetherTheBodyReturnedAndKeepsTheThreadGoing) {
    for (const auto& guardCase : kGuardCases) {
        // Many calls in a row: a guard that left the thread's state damaged would fail or crash
        // on a later call, and the count kept in this frame must survive every raise.
        int normalReturns = 0;
        for (int i = 0; i < 50; ++i) {
            if (CallGuarded(guardCase.body)) ++normalReturns;
        }
        // Each body gives the same answer on all 50 calls, so the count is either 50 or 0.
        EXPECT_EQ(normalReturns, guardCase.returnsNormally ? 50 : 0) << guardCase.name;
    }
}

TEST(CallGuarded, TheInnermostGuardTakesTheException) {
    // inner starts true, so a false result proves the inner call assigned it.
    bool inner = true;
    bool afterInner = false;
    // The inner guard takes the raise, so the outer body runs on to set afterInner and the outer
    // call reports a normal return.
    const bool outer = CallGuarded([&] {
        inner = CallGuarded(RaiseStructured);
        afterInner = true;
    });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
    EXPECT_TRUE(afterInner);
}

TEST(CallGuarded, GuardsOnAnyThread) {
    // The starting values are the opposite of the expected ones, so each expectation proves the
    // worker assigned it. join() completes before they are read.
    bool raised = true;
    bool returned = false;
    std::thread worker([&] {
        raised = CallGuarded(RaiseStructured);
        returned = CallGuarded([] {});
    });
    worker.join();
    EXPECT_FALSE(raised);
    EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace vu::platform
