// The multipart/form-data body of uploads.

#include "platform/multipart_body.h"

#include <gtest/gtest.h>

#include <string>

namespace vu::platform {
namespace {

TEST(MultipartTest, BuildsTheBody) {
    // Each part is "--" and the boundary, its Content-Disposition, a filename and Content-Type
    // only where given, a blank line, the data and CRLF; "--XYZ--" closes the body.
    const auto body = BuildMultipartBody(
        {{"field", "value", "", ""}, {"file", std::string("a\0b", 3), "log.txt", "text/plain"}}, "XYZ");
    EXPECT_EQ(body.ContentType(), "multipart/form-data; boundary=XYZ");
    // The length 176 keeps the NUL of "a\0b" in the expected text, which would otherwise end the
    // literal there.
    EXPECT_EQ(body.body, std::string("--XYZ\r\n"
                                     "Content-Disposition: form-data; name=\"field\"\r\n\r\n"
                                     "value\r\n"
                                     "--XYZ\r\n"
                                     "Content-Disposition: form-data; name=\"file\"; filename=\"log.txt\"\r\n"
                                     "Content-Type: text/plain\r\n\r\n"
                                     "a\0b\r\n"
                                     "--XYZ--\r\n",
                                     176));
    EXPECT_NE(NewMultipartBoundary(), NewMultipartBoundary());
}

}  // namespace
}  // namespace vu::platform
