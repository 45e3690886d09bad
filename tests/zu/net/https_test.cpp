// https through WinHTTP: a TLS content server whose certificate comes from the trusted test root
// (ctest fixtures velvin_test_root and velvin_https_server; the port is in <build>/https/port).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testfiles.h"
#include "zu/exception.h"
#include "zu/net/httpdownloader.h"

namespace {

std::string port() {
    std::string text = nettest::readFile(nettest::buildFile("https/port"));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

TEST(Https, DownloadsOverTlsFromATrustedServer) {
    nettest::TempDir dir;
    std::string url = "https://127.0.0.1:" + port() + "/secure.txt";
    try {
        zu::net::HttpDownloader(10.0f).download(url, dir / "secure.txt");
    } catch (const zu::ZUException& e) {
        FAIL() << e.what() << ": " << e.causeMessage();
    }
    EXPECT_EQ(nettest::readFile(dir / "secure.txt"), "secure content\n");
}

TEST(Https, CertificateForAnotherNameIsRefused) {
    // The certificate names 127.0.0.1 and localhost; the same server under another address of the
    // loopback net does not match it.
    std::string url = "https://127.0.0.2:" + port() + "/secure.txt";
    EXPECT_THROW(zu::net::HttpDownloader(10.0f).read(url), zu::ZUDownloadException);
}

}  // namespace
