// Addresses, headers, progress counting and the expected signers (no Windows API).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zu/exception.h"
#include "zu/net/httpheaders.h"
#include "zu/net/monitoredinputstream.h"
#include "zu/net/publisher.h"
#include "zu/net/uri.h"

using namespace zu::net;

namespace {

TEST(Uri, ParsesTheParts) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    };
    for (Case c : {Case{"http://example.org", "http", "example.org", 80, "/"},
                   Case{"HTTPS://Example.org:8443/a/b?q=1#frag", "https", "Example.org", 8443, "/a/b?q=1"},
                   Case{"http://127.0.0.1:5000?x", "http", "127.0.0.1", 5000, "/?x"},
                   Case{"http://user:pw@h/p", "http", "h", 80, "/p"},
                   Case{"http://[::1]:81/v6", "http", "::1", 81, "/v6"}}) {
        Uri u = Uri::parse(c.text);
        EXPECT_EQ(u.text(), c.text);
        EXPECT_EQ(u.scheme(), c.scheme) << c.text;
        EXPECT_EQ(u.host(), c.host) << c.text;
        EXPECT_EQ(u.port(), c.port) << c.text;
        EXPECT_EQ(u.pathAndQuery(), c.path) << c.text;
    }
}

TEST(Uri, RejectsWhatIsNotAnAbsoluteHttpAddress) {
    for (const char* text : {"", "example.org/x", "ftp://h/x", "http://", "http://:80/", "http://h:0/",
                             "http://h:99999/", "http://h:8a/", "http://h/a b", "file:///c:/x"})
        EXPECT_THROW(Uri::parse(text), zu::IllegalArgumentException) << text;
}

TEST(Uri, ResolvesLocations) {
    Uri base = Uri::parse("http://h:8080/a/b/c?q");
    struct Case {
        const char* location;
        const char* expected;
    };
    for (Case c : {Case{"http://other:81/x", "http://other:81/x"}, Case{"https://s/y", "https://s/y"},
                   Case{"//other/z", "http://other/z"}, Case{"/root?k=v", "http://h:8080/root?k=v"},
                   Case{"d", "http://h:8080/a/b/d"}, Case{"../d", "http://h:8080/a/d"},
                   Case{"./d/../e", "http://h:8080/a/b/e"}, Case{"?x", "http://h:8080/a/b/c?x"},
                   Case{"/a/./b/../../c", "http://h:8080/c"}}) {
        EXPECT_EQ(base.resolve(c.location).text(), c.expected) << c.location;
    }
}

TEST(Uri, OnlyARedirectionFromHttpsToPlainHttpIsInsecure) {
    struct Case {
        const char* from;
        const char* location;
        bool insecure;
    };
    for (Case c : {Case{"https://s/a", "http://s/a", true}, Case{"https://s/a", "HTTP://other:80/b", true},
                   Case{"https://s:8443/a", "//other/b", false}, Case{"https://s/a", "/b", false},
                   Case{"https://s/a", "https://other/b", false}, Case{"http://h/a", "http://other/b", false},
                   Case{"http://h/a", "https://s/b", false}, Case{"http://h/a", "/b", false}}) {
        Uri from = Uri::parse(c.from);
        EXPECT_EQ(isInsecureRedirect(from, from.resolve(c.location)), c.insecure) << c.from << " -> " << c.location;
    }
}

TEST(HttpHeaders, ParsesTheBlockAndFindsWithoutCase) {
    HttpHeaders h = HttpHeaders::parse("HTTP/1.0 200 OK\r\nContent-Length:  42 \r\nX-A: 1\r\nx-a: 2\r\n\r\n");
    EXPECT_EQ(h.find("content-length"), "42");
    EXPECT_EQ(h.find("X-A"), "1");
    EXPECT_EQ(h.find("Location"), std::nullopt);
    EXPECT_EQ(h.all().size(), 3u);
}

// An inner stream delivering fixed chunks, with a name that holds spaces.
class ChunkStream : public InputStream {
public:
    ChunkStream(std::vector<std::size_t> chunks, std::string name) : chunks_(std::move(chunks)), name_(std::move(name)) {}
    std::size_t read(char* buffer, std::size_t size) override {
        if (next_ == chunks_.size()) return 0;
        std::size_t n = std::min(size, chunks_[next_++]);
        std::fill(buffer, buffer + n, 'x');
        return n;
    }
    std::string name() const override { return name_; }

private:
    std::vector<std::size_t> chunks_;
    std::size_t next_ = 0;
    std::string name_;
};

TEST(MonitoredInputStream, ReportsARunningTotalOncePerNonEmptyRead) {
    for (std::string name : {"body", "http://h/a b read 5 bytes", ""}) {
        std::vector<std::pair<std::int32_t, std::int32_t>> calls;
        HttpHeaders headers;
        headers.add("Content-Length", "15");
        MonitoredInputStream s(std::make_unique<ChunkStream>(std::vector<std::size_t>{5, 3, 7}, name), headers,
                               [&](std::int32_t a, std::int32_t b) { calls.emplace_back(a, b); });
        char buffer[100];
        while (s.read(buffer, sizeof buffer) > 0) {
        }
        s.read(buffer, sizeof buffer);
        s.close();
        EXPECT_THAT(calls, testing::ElementsAre(std::pair(5, 15), std::pair(8, 15), std::pair(15, 15))) << name;
        EXPECT_EQ(s.bytesRead(), 15);
        EXPECT_EQ(s.contentLength(), 15);
    }
}

TEST(MonitoredInputStream, ContentLengthIsMinusOneWhenAbsentOrUnreadable) {
    for (const char* value : std::vector<const char*>{nullptr, "", "abc", "-5"}) {
        HttpHeaders headers;
        if (value) headers.add("Content-Length", value);
        MonitoredInputStream s(std::make_unique<ChunkStream>(std::vector<std::size_t>{}, "b"), headers, nullptr);
        EXPECT_EQ(s.contentLength(), -1) << (value ? value : "(absent)");
    }
}

TEST(MonitoredInputStream, WithoutCallbackCountsNothing) {
    MonitoredInputStream s(std::make_unique<ChunkStream>(std::vector<std::size_t>{4}, "b"), HttpHeaders(), nullptr);
    char buffer[8];
    EXPECT_EQ(s.read(buffer, 8), 4u);
    EXPECT_EQ(s.bytesRead(), 0);
}

TEST(MonitoredInputStream, ContentLengthAboveTheIntegerRangeOverflows) {
    HttpHeaders headers;
    headers.add("Content-Length", "2147483648");
    try {
        MonitoredInputStream s(std::make_unique<ChunkStream>(std::vector<std::size_t>{}, "b"), headers, nullptr);
        FAIL();
    } catch (const zu::Exception& e) {
        EXPECT_STREQ(e.what(), "Integer.toInt :: integer overflow");
    }
}

// A thumbprint entry matches the certificate's SHA-256 in any case and spelling; a name entry the subject
// exactly; nothing else passes.
TEST(Publisher, AcceptsOnlyWhatItNames) {
    const std::string hash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string other = "1123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    std::string colons;
    for (std::size_t i = 0; i < hash.size(); i += 2) colons += (i ? ":" : "") + hash.substr(i, 2);
    struct Case {
        std::string entries;
        std::string thumbprint;
        std::string subject;
        bool accepted;
    };
    const Case cases[] = {
        {hash, hash, "Anyone", true},
        {colons, hash, "", true},
        {" " + hash + " ", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", "", true},
        {hash, other, "Anyone", false},
        {"Velvin Test Signer", other, "Velvin Test Signer", true},
        {"Velvin Test Signer", other, "velvin test signer", false},
        {"Velvin Test Signer", other, "Velvin Test Signer Two", false},
        {"Velvin Test Signer", "", "", false},
        {"Someone; " + other + " ;Velvin", other, "Nobody", true},
        {"Someone; " + other + " ;Velvin", hash, "Velvin", true},
        {"Someone; " + other + " ;Velvin", hash, "Nobody", false},
        // A hash given as a name is no thumbprint entry, and a subject that looks like a hash no thumbprint.
        {hash.substr(1), hash, "", false},
        {"", hash, "", false},
        {";;", hash, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Publisher("kind", c.entries).accepts(c.thumbprint, c.subject), c.accepted)
            << "[" << c.entries << "] " << c.thumbprint << " / " << c.subject;
}

TEST(Publisher, KeepsItsKindForMessages) { EXPECT_EQ(Publisher("the maker's programs", "X").kind(), "the maker's programs"); }

}  // namespace
