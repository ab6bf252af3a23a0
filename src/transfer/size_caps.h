#pragma once
// Caps on what a server controls: a body fetched into memory, the lines of a package list, the
// text one line adds to a log, and the error report sent. Each lies far above any real release;
// input that passes one is refused with an error naming the cap. A worker holds the caps it
// applies, so that tests can lower them instead of building huge inputs.

#include <cstddef>

namespace vu {

struct SizeCaps {
    // The body of a package list or a version file, in bytes (64 MiB).
    static constexpr std::size_t kTextBodyBytes = 67'108'864;
    // One line of a package list, in bytes; a longer line is refused.
    static constexpr std::size_t kListLineBytes = 65'536;
    // The lines of a package list; a longer list is refused whole.
    static constexpr std::size_t kListLines = 1'000'000;
    // Refused package list lines written to the logs one by one; later ones are only counted.
    static constexpr std::size_t kListedRefusals = 1'000;
    // The text one line adds to the job log or the error log, marker included.
    static constexpr std::size_t kLogTextBytes = 8'192;
    // The error log sent with a report, marker included (4 MiB).
    static constexpr std::size_t kReportBytes = 4'194'304;

    std::size_t textBodyBytes = kTextBodyBytes;
    std::size_t listLineBytes = kListLineBytes;
    std::size_t listLines = kListLines;
    std::size_t listedRefusals = kListedRefusals;
    std::size_t logTextBytes = kLogTextBytes;
    std::size_t reportBytes = kReportBytes;
};

}  // namespace vu
