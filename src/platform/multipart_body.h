#pragma once
// The multipart/form-data body of an upload, shared by the two HTTP clients.

#include <string>
#include <vector>

#include "platform/http_client.h"

namespace vu::platform {

// A multipart/form-data body and the boundary it uses.
struct MultipartBody {
    std::string boundary;
    std::string body;
    std::string ContentType() const { return "multipart/form-data; boundary=" + boundary; }
};
std::string NewMultipartBoundary();
MultipartBody BuildMultipartBody(const std::vector<MultipartPart>& parts,
                                 const std::string& boundary = NewMultipartBoundary());

}  // namespace vu::platform
