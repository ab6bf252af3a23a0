// The functions the library exports. None lets an exception reach the host, and none acts on a
// null record or text, or when the dispatcher window could not be created at load.

#include <cstring>
#include <string>

#include "RaVuviraZut.h"
#include "context/options.h"
#include "entry/module_entry.h"
#include "entry/module_lifecycle.h"
#include "host/dll_main_form.h"
#include "host/legacy_request.h"
#include "job/version_catalogue.h"
#include "support/diagnostic_log.h"

using vu::DispatcherWindow;

namespace {

// Runs an export's body; whatever it raises ends there, with a line in the diagnostic log.
template <typename Body>
void Guarded(const char* exportName, Body&& body) noexcept {
    // Every exception type is caught, so the noexcept wrapper never terminates the process.
    try {
        body();
    } catch (...) {
        vu::LogSwallowedFailure(exportName);
    }
}

void StartJob(const UpdateRequest& request) {
    // A null window means it was not created at load or has been freed at unload. The request is
    // then dropped.
    if (vu::TDllMainForm* const window = DispatcherWindow.load()) window->StartJob(request);
}

}  // namespace

extern "C" {

int32_t VU_CALL VuCheckVersion(VersionQuery* query) {
    vu::EnterModule();
    // Stays VU_CHECK_NO_LIST when query is null or CheckVersion raised.
    int32_t result = VU_CHECK_NO_LIST;
    Guarded(__func__, [&] {
        if (query) result = vu::CheckVersion(*query);
    });
    return result;
}

int32_t VU_CALL VuGetVersion(int32_t, const UpdateRequest* request) {
    vu::EnterModule();
    Guarded(__func__, [&] {
        vu::TDllMainForm* const window = DispatcherWindow.load();
        if (request && window) window->FetchVersionList(*request);
    });
    // Always 0, whatever happened.
    return 0;
}

int32_t VU_CALL VuGetOption(const char* name, char* buffer, int32_t) {
    vu::EnterModule();
    Guarded(__func__, [&] {
        if (!name || !buffer) return;
        if (const auto value = vu::GetOption(name)) {
            // Copies the text with its NUL into the host's buffer. An unknown name leaves the
            // buffer untouched.
            std::memcpy(buffer, value->c_str(), value->size() + 1);
        }
    });
    return 0;
}

int32_t VU_CALL VuSetOption(const char* name, const char* value) {
    vu::EnterModule();
    Guarded(__func__, [&] {
        // Both pointers become std::string here, so each must be NUL-terminated.
        if (name && value) vu::SetOption(name, value);
    });
    return 0;
}

void VU_CALL VuStopUpdate(void) {
    vu::EnterModule();
    Guarded(__func__, [] {
        if (vu::TDllMainForm* const window = DispatcherWindow.load()) window->StopJob(false);
    });
}

int32_t VU_CALL VuAutoUpdate2(int32_t, const UpdateRequest* request) {
    vu::EnterModule();
    Guarded(__func__, [&] {
        vu::WriteDiagnosticLog("[VuAutoUpdate2]Enter", false);
        if (request) StartJob(*request);
    });
    return 0;
}

int32_t VU_CALL VuAutoUpdate(int32_t, const LegacyUpdateRequest* request) {
    vu::EnterModule();
    Guarded(__func__, [&] {
        vu::WriteDiagnosticLog("[VuAutoUpdate]Enter", false);
        // The legacy record is converted to an UpdateRequest and then takes the same path as
        // VuAutoUpdate2.
        if (request) StartJob(vu::ConvertLegacyRequest(*request));
    });
    return 0;
}

#if !defined(_WIN32)
// Built only off Windows. It runs the window's pending dispatch and returns its count, which is 0
// without a window or after a failure.
int32_t VuDispatchNotifications(void) {
    vu::EnterModule();
    int32_t count = 0;
    Guarded(__func__, [&] {
        if (vu::TDllMainForm* const window = DispatcherWindow.load()) {
            count = window->DispatchPending();
        }
    });
    return count;
}
#endif

}  // extern "C"
