/*
 * Creates and frees the module's process-wide state in a fixed order. At attach the paths,
 * catalogue and P2P engine come before the dispatcher window; at detach the window goes first.
 * Each stage has its own try, so a failure is logged and the next stage still runs.
 */
#include "entry/module_lifecycle.h"

#include <memory>

#include "context/work_paths.h"
#include "engines/p2p_engine.h"
#include "engines/patch_engine.h"
#include "host/dll_main_form.h"
#include "job/version_catalogue.h"
#include "support/diagnostic_log.h"

namespace vu {

std::atomic<TDllMainForm*> DispatcherWindow{nullptr};

void OnModuleAttach() noexcept {
    try {
        InitializeWorkPaths();
        ResetVersionCatalogue();
        LoadP2PEngine();
    } catch (...) {
        LogSwallowedFailure("InitDllMain");
    }
    try {
        WriteDiagnosticLog("[DLL]InitDllMain", false);
        DispatcherWindow.store(std::make_unique<TDllMainForm>().release());
    } catch (...) {
        LogSwallowedFailure("InitDllMain");
    }
}

void OnModuleDetach(bool processEnding) noexcept {
    if (processEnding) return;
    try {
        WriteDiagnosticLog("[DLL]FinalDllMain", false);
        // The window is destroyed when this scope ends, after the exports already see a null
        // pointer.
        const std::unique_ptr<TDllMainForm> window(DispatcherWindow.exchange(nullptr));
    } catch (...) {
        LogSwallowedFailure("FinalDllMain");
    }
    try {
        UnloadP2PEngine();
        ResetVersionCatalogue();
        UnloadPatchEngine();
        FinalizeWorkPaths();
    } catch (...) {
        LogSwallowedFailure("FinalDllMain");
    }
}

}  // namespace vu
