/*
 * Builds multipart/form-data upload bodies. NewMultipartBoundary makes a random boundary string,
 * and BuildMultipartBody writes each part between boundary lines and closes with the final
 * boundary. The boundary defaults to a fresh one on each call.
 */
#include "platform/multipart_body.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

namespace vu::platform {

std::string NewMultipartBoundary() {
    // The counter makes two calls in the same clock tick, with the same device output, still seed
    // differently.
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                              static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              counter++);
    char text[64];
    // 64 bytes hold the 20-character prefix, 16 and 8 hex digits and the terminator, 45 bytes in
    // all.
    std::snprintf(text, sizeof text, "----------VuBoundary%016llx%08x",
                  static_cast<unsigned long long>(generator()), static_cast<unsigned>(generator()));
    return text;
}

MultipartBody BuildMultipartBody(const std::vector<MultipartPart>& parts, const std::string& boundary) {
    MultipartBody result;
    result.boundary = boundary;
    for (const auto& part : parts) {
        // Parts are written in vector order; with no parts the body is only the closing boundary
        // line.
        result.body += "--" + boundary + "\r\n";
        result.body += "Content-Disposition: form-data; name=\"" + part.name + "\"";
        if (!part.fileName.empty()) result.body += "; filename=\"" + part.fileName + "\"";
        result.body += "\r\n";
        if (!part.contentType.empty()) result.body += "Content-Type: " + part.contentType + "\r\n";
        result.body += "\r\n";
        result.body += part.content;
        result.body += "\r\n";
    }
    result.body += "--" + boundary + "--\r\n";
    return result;
}

}  // namespace vu::platform
