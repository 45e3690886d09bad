// https through WinHTTP: a TLS content server whose certificate comes from the trusted test root
// (ctest fixtures velvin_test_root and velvin_https_server; the port is in <build>/https/port).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/exception.h"
#include "support/envsetting.h"
#include "testfiles.h"
#include "zu/net/httpdownloader.h"

namespace {

std::string port() {
    std::string text = test::readFile(nettest::buildFile("https/port"));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(Https, DownloadsOverTlsFromATrustedServer) {
    test::TempFolder dir;
    std::string url = "https://127.0.0.1:" + port() + "/secure.txt";
    try {
        zu::net::HttpDownloader(10.0f).download(url, dir / "secure.txt");
    } catch (const zu::ZUException& e) {
        FAIL() << e.what() << ": " << e.causeMessage();
    }
    EXPECT_EQ(test::readFile(dir / "secure.txt"), "secure content\n");
}

TEST(Https, CertificateForAnotherNameIsRefused) {
    // The certificate names 127.0.0.1 and localhost; the same server under another address of the
    // loopback net does not match it.
    std::string url = "https://127.0.0.2:" + port() + "/secure.txt";
    EXPECT_THROW(zu::net::HttpDownloader(10.0f).read(url), zu::ZUDownloadException);
}

TEST(Https, RedirectionWithinHttpsIsFollowed) {
    std::string url = "https://127.0.0.1:" + port() + "/to-https";
    try {
        EXPECT_EQ(zu::net::HttpDownloader(10.0f).read(url), "secure content\n");
    } catch (const zu::ZUException& e) {
        FAIL() << e.what() << ": " << e.causeMessage();
    }
}

TEST(Https, RedirectionToPlainHttpIsRefused) {
    std::string url = "https://127.0.0.1:" + port() + "/to-http";
    try {
        zu::net::HttpDownloader(10.0f).read(url);
        FAIL() << "followed";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(std::string(e.what()), "Getting an input stream for " + url + " failed");
        EXPECT_EQ(e.causeMessage(), "Refusing the redirection from " + url +
                                        " to http://127.0.0.1:9/secure.txt: it leaves https for plain http");
    }
}

// From https only to the server asked or to a configured download server (the certificate proves a
// host, not that it is one of ours).
TEST(Https, RedirectionToAnotherHostIsRefusedUnlessItIsADownloadServer) {
    std::string url = "https://127.0.0.1:" + port() + "/to-elsewhere";
    try {
        zu::net::HttpDownloader(10.0f).read(url);
        FAIL() << "followed";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(std::string(e.what()), "Getting an input stream for " + url + " failed");
        EXPECT_EQ(e.causeMessage(), "Refusing the redirection from " + url +
                                        " to https://localhost:9/secure.txt: it is not one of the download servers");
    }
    // As the .NET server it is followed (and nothing listens there).
    test::EnvSetting server(L"VELVIN_DOTNET_SERVER", L"https://localhost:9");
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10");
    try {
        zu::net::HttpDownloader(10.0f).read(url);
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_THAT(e.causeMessage(), testing::Not(testing::HasSubstr("Refusing")));
    }
}

}  // namespace
