// The platform HTTP client against servers that stop talking: every request ends with a
// time-out failure instead of waiting for ever.

#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "helpers/test_server.h"

namespace vu::platform {
namespace {

using test::GeneratedBytes;
using test::TestServer;

const TestServer& Server() { return TestServer::Instance(); }

// Short enough for the tests, far beyond what a loopback answer takes.
constexpr HttpTimeouts kTestTimeouts{5000, 1000};
// How long a test waits for a request that must end by itself before it gives up on it.
constexpr auto kGenerousWait = std::chrono::seconds(60);

// Runs the request on a thread of its own; one that has not ended after kGenerousWait fails the
// test and is broken off with Disconnect. Returns the failure the request raised, if any.
std::optional<HttpError> RunBounded(HttpClient& client, const std::function<void()>& request) {
    auto running = std::async(std::launch::async, [&]() -> std::optional<HttpError> {
        try {
            request();
        } catch (const HttpError& error) {
            return error;
        }
        return std::nullopt;
    });
    if (running.wait_for(kGenerousWait) != std::future_status::ready) {
        ADD_FAILURE() << "the request was still running after " << kGenerousWait.count() << " s";
        client.Disconnect();
    }
    return running.get();
}

std::optional<HttpError> GetBounded(HttpClient& client, const std::string& url, std::string& body) {
    return RunBounded(client, [&] {
        HttpGetRequest request;
        request.url = url;
        client.Get(request, {}, [&](const char* data, std::size_t size) { body.append(data, size); });
    });
}

struct SilentServerCase {
    const char* what;
    const char* faults;
};

TEST(HttpTimeoutTest, AGetToAServerThatStopsTalkingFailsAsTimedOut) {
    const SilentServerCase cases[] = {
        {"accepts and never answers", "hang=1"},
        {"sends the headers, then nothing", "stall=0"},
        {"stalls in the middle of the body", "stall=5000"},
        {"sends a byte every 2 seconds", "slow=1:2000"},
    };
    for (const auto& silent : cases) {
        SCOPED_TRACE(silent.what);
        auto client = HttpClient::Create(kTestTimeouts);
        const std::string name = TestServer::UniqueName("silent");
        std::string body;
        const auto failure =
            GetBounded(*client, Server().Url(std::string("/fault/") + silent.faults + "/_gen/20000/" + name), body);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->Failure(), HttpFailure::Socket) << failure->what();
        EXPECT_EQ(failure->SocketCode(), kSocketTimedOut) << failure->what();
        EXPECT_LT(body.size(), 20000u);
        EXPECT_EQ(body, GeneratedBytes(0, body.size()));
        EXPECT_EQ(Server().Log(name).size(), 1u);

        // The same client connects afresh for the next request.
        std::string next;
        EXPECT_FALSE(GetBounded(*client, Server().Url("/_gen/10/" + name + "-next"), next).has_value());
        EXPECT_EQ(next, GeneratedBytes(0, 10));
    }
}

TEST(HttpTimeoutTest, APostThatIsNeverAnsweredFailsAsTimedOut) {
    auto client = HttpClient::Create(kTestTimeouts);
    const std::string path = "/fault/hang=1/report3.php?id=" + TestServer::UniqueName("silentpost");
    const auto failure =
        RunBounded(*client, [&] { client->PostMultipart(Server().Url(path), {{"ufile", "log", "x.err", ""}}); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->SocketCode(), kSocketTimedOut) << failure->what();
    EXPECT_EQ(Server().Uploads(path).size(), 1u);
}

TEST(HttpTimeoutTest, ARedirectWhoseBodyNeverEndsIsFollowed) {
    auto client = HttpClient::Create(kTestTimeouts);
    const std::string name = TestServer::UniqueName("endlessredirect");
    std::string body;
    const auto failure = GetBounded(*client, Server().Url("/redirect-endless/_gen/3000/" + name), body);
    EXPECT_FALSE(failure.has_value()) << failure->what();
    EXPECT_EQ(body, GeneratedBytes(0, 3000));
}

TEST(HttpTimeoutTest, AStalledBodyAfterARedirectFailsAsTimedOut) {
    auto client = HttpClient::Create(kTestTimeouts);
    const std::string name = TestServer::UniqueName("stallafterredirect");
    std::string body;
    const auto failure = GetBounded(*client, Server().Url("/redirect/1/fault/stall=100/_gen/3000/" + name), body);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->SocketCode(), kSocketTimedOut) << failure->what();
    EXPECT_EQ(body, GeneratedBytes(0, 100));
}

TEST(HttpTimeoutTest, ABodyThatKeepsComingIsNotCutByTheNoProgressTimeOut) {
    // 200 bytes every 100 ms for about 2.5 s: longer than the time-out, never silent that long.
    auto client = HttpClient::Create(kTestTimeouts);
    std::string body;
    const auto failure =
        GetBounded(*client, Server().Url("/fault/slow=200:100/_gen/5000/" + TestServer::UniqueName("steady")), body);
    EXPECT_FALSE(failure.has_value()) << failure->what();
    EXPECT_EQ(body, GeneratedBytes(0, 5000));
}

}  // namespace
}  // namespace vu::platform
