/*
 * Chooses the error report URL: a full http or https URL in the environment variable wins, and
 * anything else falls back to the build's default.
 */
#include "transfer/report_endpoint.h"

#include <string_view>

#include "platform/environment.h"
#include "text/ascii.h"

namespace vu {
namespace {

constexpr char kReportUrlVariable[] = "VU_REPORT_URL";

bool IsFullHttpUrl(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (StartsWithIgnoringAsciiCase(url, scheme) && url.size() > scheme.size()) return true;
    }
    return false;
}

}  // namespace

std::string ReportEndpointUrl() {
    const auto configured = platform::EnvironmentVariable(kReportUrlVariable);
    if (configured && IsFullHttpUrl(*configured)) return *configured;
    return VU_DEFAULT_REPORT_URL;
}

}  // namespace vu
