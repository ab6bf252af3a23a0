// The 64-bit form: exception handling there is table-based, so the guard is a small function
// whose unwind data names a frame handler. The handler sees only exceptions raised below that
// frame that nothing deeper handled, unwinds to the frame and makes the call answer false.
#include "platform/guarded_call.h"

#if defined(__x86_64__)

#include <windows.h>

namespace vu::platform {

extern "C" {

// Runs the body; a C++ exception ends here.
int VuGuardedBody(const std::function<void()>* body) noexcept {
    try {
        (*body)();
        return 1;
    } catch (...) {
        return 0;
    }
}

int VuGuardFrame(const std::function<void()>* body);
void VuGuardFrameRaised();

// The first pass of the dispatch found no handler deeper down: unwind every frame between the
// raise and the guard (restoring their saved registers and running their unwind handlers) and
// resume at VuGuardFrameRaised in the guard's own frame.
EXCEPTION_DISPOSITION VuGuardFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                          CONTEXT* context, DISPATCHER_CONTEXT* dispatch) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(&VuGuardFrameRaised), record, nullptr,
                context, dispatch->HistoryTable);
    return ExceptionContinueSearch;  // RtlUnwindEx does not return
}

}  // extern "C"

// int VuGuardFrame(body): 40 bytes of frame (the callee's 32-byte home area, kept 16-byte
// aligned), VuGuardFrameHandler as the frame's exception handler, VuGuardedBody's answer as its
// own; VuGuardFrameRaised, inside the same function, answers 0. The nop after the call keeps
// the return address out of the epilogue: an unwinder that finds a return address on an
// epilogue takes the frame as already leaving and never calls its handler.
asm(R"(
    .text
    .p2align 4
    .globl VuGuardFrame
    .def VuGuardFrame; .scl 2; .type 32; .endef
    .seh_proc VuGuardFrame
VuGuardFrame:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler VuGuardFrameHandler, @except
    call VuGuardedBody
    nop
    addq $40, %rsp
    ret
    .globl VuGuardFrameRaised
VuGuardFrameRaised:
    xorl %eax, %eax
    addq $40, %rsp
    ret
    .seh_endproc
)");

bool CallGuarded(const std::function<void()>& body) noexcept {
    return VuGuardFrame(&body) != 0;
}

}  // namespace vu::platform

#endif
