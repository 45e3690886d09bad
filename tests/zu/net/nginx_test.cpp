// Resumption against a real web server: nginx (ctest fixture velvin_nginx, tests/fixtures/nginx) serves
// <build>/nginx/root over http and https; its relays break connections on request; its access log shows
// what each attempt asked and got.
#include <windows.h>

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/exception.h"
#include "support/envsetting.h"
#include "testfiles.h"
#include "win32/files.h"
#include "zu/net/httpdownloader.h"

using testing::ElementsAre;

namespace {

std::string nginxFile(const std::string& name) { return nettest::buildFile("nginx/" + name); }

std::string setting(const std::string& name) {
    std::string text = test::readFile(nginxFile(name));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The access log's lines for `path`: "STATUS RANGE IF-RANGE".
std::vector<std::string> served(const std::string& path) {
    std::vector<std::string> lines;
    std::string log = test::readFile(nginxFile("access.log"));
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        std::string line = log.substr(start, end - start);
        start = end == std::string::npos ? log.size() : end + 1;
        const std::string prefix = "GET " + path + " HTTP/1.";
        if (line.rfind(prefix, 0) != 0) continue;
        // "GET /x HTTP/1.0 206 1234 "bytes=10-" "etag""
        std::string rest = line.substr(prefix.size() + 2);
        std::size_t bytesEnd = rest.find(' ', 4);
        lines.push_back(rest.substr(0, 3) + " " + rest.substr(bytesEnd + 1));
    }
    return lines;
}

// The relay runs on the Linux side: it needs the Linux path.
std::string linuxPath(const std::string& name) {
    const char* dir = std::getenv("VELVIN_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/nginx/" + name;
}

void cut(const char* rules, const std::string& rule) {
    HANDLE h = CreateFileW(win32::widen(nginxFile(rules)).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string line = rule + "\n";
    DWORD written = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(h);
}

class Nginx : public testing::Test {
protected:
    test::EnvSetting waits{L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10"};
    std::string http(const std::string& path) { return "http://127.0.0.1:" + setting("cut-port") + path; }
    std::string https(const std::string& path) { return "https://127.0.0.1:" + setting("cut-tls-port") + path; }
    std::string put(const std::string& path, std::size_t size, std::size_t seed = 0) {
        std::string body = nettest::patternBody(size + seed).substr(seed);
        test::writeFile(nginxFile("root" + path), body);
        return body;
    }
};

TEST_F(Nginx, ACutBodyResumesWithARangeAndTheETag) {
    const std::string body = put("/resume.bin", 1000000);
    cut("cut-rules", "/resume.bin 300000");
    test::TempFolder dir;
    EXPECT_EQ(zu::net::HttpDownloader(5.0f).downloadFile(zu::net::Uri::parse(http("/resume.bin")), dir / "r.bin"), 200);
    EXPECT_TRUE(test::readFile(dir / "r.bin") == body);
    auto lines = served("/resume.bin");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "200 \"-\" \"-\"");
    // The ETag as nginx made it ("<time>-<length>" in hex), its quotes written as \x22 in the log.
    EXPECT_THAT(lines[1], testing::StartsWith("206 \"bytes="));
    EXPECT_THAT(lines[1], testing::EndsWith("-f4240\\x22\""));
    EXPECT_THAT(lines[1], testing::HasSubstr("\" \"\\x22"));
}

TEST_F(Nginx, WithoutAnETagTheLastModifiedDateIsTheValidator) {
    const std::string body = put("/noetag/dated.bin", 600000);
    cut("cut-rules", "/noetag/dated.bin 200000");
    EXPECT_TRUE(zu::net::HttpDownloader(5.0f).read(http("/noetag/dated.bin")) == body);
    auto lines = served("/noetag/dated.bin");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1], testing::StartsWith("206 \"bytes="));
    EXPECT_THAT(lines[1], testing::EndsWith(" GMT\""));
}

TEST_F(Nginx, ContentThatChangedBetweenTheAttemptsArrivesWholeAndNew) {
    put("/changing.bin", 800000);
    const std::string next = nettest::patternBody(700123 + 77).substr(77);
    test::writeFile(nginxFile("next.bin"), next);
    // After the cut the relay puts the new file in place (nginx's answer to "If-Range" is then 200).
    cut("cut-rules", "/changing.bin 250000 REPLACE " + linuxPath("next.bin") + " " + linuxPath("root/changing.bin"));
    test::TempFolder dir;
    EXPECT_EQ(zu::net::HttpDownloader(5.0f).downloadFile(zu::net::Uri::parse(http("/changing.bin")), dir / "c.bin"),
              200);
    EXPECT_TRUE(test::readFile(dir / "c.bin") == next);
    auto lines = served("/changing.bin");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 3), "200");
    EXPECT_EQ(lines[1].substr(0, 3), "200");  // the range was refused: the content is not the one held
}

TEST_F(Nginx, HttpsResumesToo) {
    const std::string body = put("/secure.bin", 900000);
    cut("cut-tls-rules", "* 400000");
    try {
        EXPECT_TRUE(zu::net::HttpDownloader(5.0f).read(https("/secure.bin")) == body);
    } catch (const zu::ZUException& e) {
        FAIL() << e.what() << ": " << e.causeMessage();
    }
    auto lines = served("/secure.bin");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 4), "206 ");
}

TEST_F(Nginx, ANotFoundIsAskedOnce) {
    test::TempFolder dir;
    EXPECT_EQ(zu::net::HttpDownloader(5.0f).downloadFile(zu::net::Uri::parse(http("/absent.bin")), dir / "a.bin"), 404);
    EXPECT_EQ(served("/absent.bin").size(), 1u);
    EXPECT_FALSE(win32::pathExists(dir / "a.bin"));
}

}  // namespace
