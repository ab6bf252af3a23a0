#pragma once
// The archive step of the placement stage: an archive unpacked into a folder of the working
// folder, with pending copies of the module and the host executable.

#include <string>

namespace vu {

struct UnzipOutcome {
    bool ok = false;
    std::string firstEntry;  // the full stored name of the archive's first entry
    std::string errorText;   // why the archive could not be unpacked
};

// Unpacks the archive into the folder part of destinationPath. An entry named like the module's
// or the host executable's file, at the archive's top level, is also copied into the working
// folder under its name with the extension ".update". Never raises for a failure of the archive:
// the outcome reports it.
UnzipOutcome UnzipPackage(const std::string& archivePath, const std::string& destinationPath);

}  // namespace vu
