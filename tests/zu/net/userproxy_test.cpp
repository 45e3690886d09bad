// Downloads through the proxy the user set in the Internet Options, under the real WinHTTP. The in-process
// server plays the proxy: it answers requests in absolute form ("GET http://host:port/path") itself.
// The proxy is named "localhost" while the addresses use 127.0.0.1: Wine's WinHTTP talks to a proxy as to
// the origin itself (path only) when both carry the same host name.
#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/exception.h"
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "support/userproxysettings.h"
#include "testfiles.h"
#include "win32/files.h"
#include "zu/net/httpdownloader.h"

using namespace zu::net;
using test::TempFolder;
using test::UserProxySettings;
using testing::HasSubstr;

namespace {

// No server listens on the discard port: a download that reaches its file went through the proxy.
const std::string unreachableOrigin = "http://127.0.0.1:9";

std::string proxyName(const test::HttpServer& proxy) { return "localhost:" + std::to_string(proxy.port()); }

TEST(UserProxy, FixedProxyCarriesTheDownload) {
    test::HttpServer proxy;
    std::string url = unreachableOrigin + "/static/installerui.swf";
    proxy.serveBytes(url, "FWS through the proxy");
    UserProxySettings settings({.proxy = proxyName(proxy), .bypass = "<local>"});
    TempFolder dir;
    test::LogCapture log;
    HttpDownloader().download(url, dir / "movie.swf");
    EXPECT_EQ(test::readFile(dir / "movie.swf"), "FWS through the proxy");
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, url);
    EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:9");
    EXPECT_FALSE(requests[0].hasHeader("Proxy-Authorization"));
    EXPECT_TRUE(log.contains("INFO: Using the proxy " + proxyName(proxy) + " for " + url + "\n"));
}

struct BypassCase {
    const char* bypass;
    const char* host;  // of the address asked for
    bool throughProxy;
};

class UserProxyBypass : public testing::TestWithParam<BypassCase> {};

TEST_P(UserProxyBypass, HostsOnTheBypassListGoDirect) {
    const BypassCase& c = GetParam();
    test::HttpServer origin;
    test::HttpServer proxy;
    std::string url = std::string("http://") + c.host + ":" + std::to_string(origin.port()) + "/f.bin";
    origin.serveBytes("/f.bin", "from the origin");
    proxy.serveBytes(url, "from the proxy");
    UserProxySettings settings({.proxy = proxyName(proxy), .bypass = c.bypass});
    EXPECT_EQ(HttpDownloader().read(url), c.throughProxy ? "from the proxy" : "from the origin");
    EXPECT_EQ(proxy.requests().size(), c.throughProxy ? 1u : 0u);
    EXPECT_EQ(origin.requests().size(), c.throughProxy ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Lists, UserProxyBypass,
                         testing::Values(BypassCase{"", "127.0.0.1", true},
                                         // "<local>" is every name without a dot; an address has dots.
                                         BypassCase{"<local>", "localhost", false},
                                         BypassCase{"<local>", "127.0.0.1", true},
                                         BypassCase{"127.0.0.1", "127.0.0.1", false},
                                         BypassCase{"*.example.test;127.0.0.1", "127.0.0.1", false},
                                         BypassCase{"*.example.test;<local>", "127.0.0.1", true}));

// Plain http only: for https, Wine 8's WinHTTP does not report a tunnel refused with 407 as a response
// (its request fails with 12157 while it goes on to TLS); Windows reports the 407 as the status.
TEST(UserProxy, ProxyAskingForCredentialsFailsWithAClearCause) {
    test::HttpServer proxy;
    std::string url = unreachableOrigin + "/static/installerui.swf";
    test::HttpServer::Response challenge;
    challenge.status = 407;
    challenge.body = "credentials required";
    challenge.headers = {{"Proxy-Authenticate", "Basic realm=\"office\""}};
    proxy.serve(url, challenge);
    UserProxySettings settings({.proxy = proxyName(proxy)});
    TempFolder dir;
    try {
        HttpDownloader().download(url, dir / "static/installerui.swf");
        FAIL() << "the download did not fail";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(e.message(), "Getting an input stream for " + url + " failed");
        EXPECT_EQ(e.causeMessage(), "The proxy server asks for credentials (407 Proxy Authentication Required).");
    }
    EXPECT_FALSE(win32::pathExists(dir / "static"));
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);  // asked once, never answered with credentials
    EXPECT_FALSE(requests[0].hasHeader("Proxy-Authorization"));
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
}

TEST(UserProxy, AutoConfigurationScriptChoosesPerHost) {
    test::HttpServer origin;
    test::HttpServer proxy;
    proxy.serveBytes("/proxy.pac",
                     "function FindProxyForURL(url, host) {\n"
                     "  if (host == \"localhost\") return \"DIRECT\";\n"
                     "  return \"PROXY " +
                         proxyName(proxy) + "\";\n}\n");
    std::string viaProxy = unreachableOrigin + "/a.bin";
    std::string direct = "http://localhost:" + std::to_string(origin.port()) + "/b.bin";
    proxy.serveBytes(viaProxy, "proxied");
    origin.serveBytes("/b.bin", "direct");
    UserProxySettings settings({.script = "http://127.0.0.1:" + std::to_string(proxy.port()) + "/proxy.pac"});
    EXPECT_EQ(HttpDownloader().read(viaProxy), "proxied");
    EXPECT_EQ(HttpDownloader().read(direct), "direct");
    EXPECT_EQ(proxy.requestCount(viaProxy), 1u);
    EXPECT_EQ(origin.requestCount("/b.bin"), 1u);
}

TEST(UserProxy, ScriptThatCannotBeFetchedFallsBackToTheFixedProxy) {
    test::HttpServer proxy;
    std::string url = unreachableOrigin + "/a.bin";
    proxy.serveBytes(url, "proxied");
    UserProxySettings settings({.proxy = proxyName(proxy), .script = unreachableOrigin + "/missing.pac"});
    EXPECT_EQ(HttpDownloader().read(url), "proxied");
}

TEST(UserProxy, RedirectionToABypassedHostLeavesTheProxy) {
    test::HttpServer origin;
    test::HttpServer proxy;
    std::string first = unreachableOrigin + "/old";
    std::string moved = "http://localhost:" + std::to_string(origin.port()) + "/new";
    proxy.redirect(first, moved);
    origin.serveBytes("/new", "moved content");
    UserProxySettings settings({.proxy = proxyName(proxy), .bypass = "<local>"});
    EXPECT_EQ(HttpDownloader().read(first), "moved content");
    EXPECT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(origin.requests().size(), 1u);
}

TEST(UserProxy, WithoutUserSettingsTheDownloadGoesDirect) {
    test::HttpServer origin;
    origin.serveBytes("/f", "direct");
    UserProxySettings settings({});
    test::LogCapture log;
    EXPECT_EQ(HttpDownloader().read(origin.url("/f")), "direct");
    for (const auto& line : log.lines())
        EXPECT_THAT(line, testing::Not(HasSubstr("Using the proxy")));
}

}  // namespace
