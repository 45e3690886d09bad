// Addresses, headers, progress counting and the expected signers (no Windows API).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/exception.h"
#include "zu/net/httpheaders.h"
#include "zu/net/monitoredinputstream.h"
#include "zu/net/publisher.h"

#include "zu/net/retryrules.h"
#include "zu/net/uri.h"

using namespace zu::net;

namespace {

// The text is kept as given while the parts are normalised: the scheme goes to lower case but the
// host keeps its case, a missing port becomes 80, and a missing path becomes "/", even before a
// query ("?x" gives "/?x"). User details and the brackets of an IPv6 host stay out of host(), and
// the fragment stays out of pathAndQuery().
TEST(Uri, ParsesTheParts) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    };
    for (Case c :
         {Case{"http://example.org", "http", "example.org", 80, "/"},
          Case{"HTTPS://Example.org:8443/a/b?q=1#frag", "https", "Example.org", 8443, "/a/b?q=1"},
          Case{"http://127.0.0.1:5000?x", "http", "127.0.0.1", 5000, "/?x"},
          Case{"http://user:pw@h/p", "http", "h", 80, "/p"}, Case{"http://[::1]:81/v6", "http", "::1", 81, "/v6"}}) {
        Uri u = Uri::parse(c.text);
        EXPECT_EQ(u.text(), c.text);
        EXPECT_EQ(u.scheme(), c.scheme) << c.text;
        EXPECT_EQ(u.host(), c.host) << c.text;
        EXPECT_EQ(u.port(), c.port) << c.text;
        EXPECT_EQ(u.pathAndQuery(), c.path) << c.text;
    }
}

// Every refusal is the same exception type, whether the scheme is missing or foreign, the host is
// empty, the port is 0, above 65535 or not all digits, or a blank stands in the path. Callers can
// therefore rely on a parsed Uri having a host and a usable port.
TEST(Uri, RejectsWhatIsNotAnAbsoluteHttpAddress) {
    for (const char* text : {"", "example.org/x", "ftp://h/x", "http://", "http://:80/", "http://h:0/",
                             "http://h:99999/", "http://h:8a/", "http://h/a b", "file:///c:/x"})
        EXPECT_THROW(Uri::parse(text), zu::IllegalArgumentException) << text;
}

// A location takes from the base just what it lacks. "//other/z" keeps the scheme but not port
// 8080, "/root?k=v" keeps host and port, and "?x" keeps the whole path and swaps the query. A
// relative path replaces what follows the last slash: "../d" against /a/b/c starts in /a/b/,
// climbs to /a/ and gives /a/d. A trailing ".." or "." leaves a closing slash.
TEST(Uri, ResolvesLocations) {
    Uri base = Uri::parse("http://h:8080/a/b/c?q");
    struct Case {
        const char* location;
        const char* expected;
    };
    for (Case c :
         {Case{"http://other:81/x", "http://other:81/x"}, Case{"https://s/y", "https://s/y"},
          Case{"//other/z", "http://other/z"}, Case{"/root?k=v", "http://h:8080/root?k=v"},
          Case{"d", "http://h:8080/a/b/d"}, Case{"../d", "http://h:8080/a/d"}, Case{"./d/../e", "http://h:8080/a/b/e"},
          Case{"?x", "http://h:8080/a/b/c?x"}, Case{"/a/./b/../../c", "http://h:8080/c"},
          Case{"..", "http://h:8080/a/"}, Case{"d/..", "http://h:8080/a/b/"}, Case{".", "http://h:8080/a/b/"}}) {
        EXPECT_EQ(base.resolve(c.location).text(), c.expected) << c.location;
    }
}

// The reference resolution examples of RFC 3986 (5.4.1 normal, 5.4.2 abnormal) that an http address can
// hold, and dot segments at and above the root. The fragment is never part of a request, so only the parts
// that are sent are compared.
TEST(Uri, ResolvesAsTheReferenceResolutionExamples) {
    const Uri base = Uri::parse("http://a/b/c/d;p?q");
    struct Case {
        const char* location;
        const char* expected;
    };
    // Dot segments are folded in the path alone, after it is joined to /b/c/. So "g;x=1/../y"
    // drops the whole segment "g;x=1" and gives /b/c/y, while the dots in "g?y/../x" belong to the
    // query and stay. Climbing above the root is no error: the surplus ".." in "../../../g" is
    // dropped and /g remains.
    const Case cases[] = {
        // Normal.
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Abnormal.
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        // At and above the root.
        {"/..", "http://a/"},
        {"/.", "http://a/"},
        {"/../..", "http://a/"},
        {"/../../x/..", "http://a/"},
        {"/a/../../b", "http://a/b"},
        {"../../../x", "http://a/x"},
        {"a/./b/../c", "http://a/b/c/a/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // The placeholder has to be declared out here because ASSERT_NO_THROW runs its statement
        // in a block of its own; a variable declared inside it would be gone before the
        // comparisons below.
        Uri resolved = Uri::parse("http://unset/");
        ASSERT_NO_THROW(resolved = base.resolve(c.location));
        // The expected text is parsed too, so that both sides are compared by parts and a fragment
        // such as "#s" plays no role.
        const Uri expected = Uri::parse(c.expected);
        EXPECT_EQ(resolved.scheme(), expected.scheme());
        EXPECT_EQ(resolved.host(), expected.host());
        EXPECT_EQ(resolved.port(), expected.port());
        EXPECT_EQ(resolved.pathAndQuery(), expected.pathAndQuery());
    }
    // A scheme without "//" is an absolute address too ("g:h", and "http:g" read strictly), never a path
    // below the base; neither names an http host, so both are refused like any other such address.
    for (const char* location : {"g:h", "http:g", "mailto:x@a"})
        EXPECT_THROW(base.resolve(location), zu::IllegalArgumentException) << location;
    // A colon makes a scheme only when no slash, question mark or hash comes before it, so these
    // four stay relative. "./g:h" is the way to name a path segment that would otherwise read as a
    // scheme.
    for (const char* location : {"g/h:i", "./g:h", "?u=g:h", "#g:h"})
        EXPECT_NO_THROW(base.resolve(location)) << location;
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

// The status line is not a header, so three entries remain, and a repeated name is kept twice
// instead of merged. find() then returns the first of them, "1" for X-A although x-a: 2 follows.
// Blanks around a value are cut, and an absent name gives no value, which differs from an empty
// one.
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
    ChunkStream(std::vector<std::size_t> chunks, std::string name)
        : chunks_(std::move(chunks)), name_(std::move(name)) {}
    // Each call uses up one chunk, whatever the buffer size: a chunk larger than the buffer is cut
    // and its rest is not delivered later. Tests that count bytes therefore need a buffer at least
    // as large as their largest chunk. A chunk of 0 would look like the end of the stream.
    std::size_t read(char* buffer, std::size_t size) override {
        if (next_ == chunks_.size()) return 0;
        std::size_t n = std::min(size, chunks_[next_++]);
        std::fill(buffer, buffer + n, 'x');
        return n;
    }
    std::string name() const override { return name_; }

private:
    std::vector<std::size_t> chunks_;
    // Index of the chunk the next read delivers. It stops at the number of chunks, so reads after
    // the end keep returning 0.
    std::size_t next_ = 0;
    std::string name_;
};

// The callback gets the sum so far and the announced length, not the size of the single read:
// chunks of 5, 3 and 7 are told as 5, 8 and 15, each with 15. The inner stream's name must not
// influence the counting, even when it holds blanks and numbers or is empty.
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
        // One more read past the end, and the close after it, must not repeat the last total.
        s.read(buffer, sizeof buffer);
        s.close();
        EXPECT_THAT(calls, testing::ElementsAre(std::pair(5, 15), std::pair(8, 15), std::pair(15, 15))) << name;
        EXPECT_EQ(s.bytesRead(), 15);
        EXPECT_EQ(s.contentLength(), 15);
    }
}

// -1 stands for an unknown length. Bad text is treated like a missing header and does not stop the
// download; a negative number counts as bad text too, so no other negative value comes out.
TEST(MonitoredInputStream, ContentLengthIsMinusOneWhenAbsentOrUnreadable) {
    for (const char* value : std::vector<const char*>{nullptr, "", "abc", "-5"}) {
        HttpHeaders headers;
        if (value) headers.add("Content-Length", value);
        MonitoredInputStream s(std::make_unique<ChunkStream>(std::vector<std::size_t>{}, "b"), headers, nullptr);
        EXPECT_EQ(s.contentLength(), -1) << (value ? value : "(absent)");
    }
}

// The bytes still pass through, as the 4 returned shows, but bytesRead() stays 0. It is a progress
// count that runs only with a callback and cannot be used to check how much was read.
TEST(MonitoredInputStream, WithoutCallbackCountsNothing) {
    MonitoredInputStream s(std::make_unique<ChunkStream>(std::vector<std::size_t>{4}, "b"), HttpHeaders(), nullptr);
    char buffer[8];
    EXPECT_EQ(s.read(buffer, 8), 4u);
    EXPECT_EQ(s.bytesRead(), 0);
}

// The value is one more than a signed 32-bit integer holds. Unlike unreadable text it is a number,
// so it raises from the constructor instead of becoming -1.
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

// A thumbprint entry matches the certificate's SHA-256 or SHA-1 in any case and spelling; a name entry the
// subject's name exactly, and its organization and issuing CA (by name or thumbprint) when it gives them;
// nothing else passes.
TEST(Publisher, AcceptsOnlyWhatItNames) {
    // The paired hashes differ in their first digit alone, so a comparison that looked at only
    // part of a hash would be noticed.
    const std::string hash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string other = "1123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string sha1 = "00112233445566778899aabbccddeeff00112233";
    const std::string otherSha1 = "10112233445566778899aabbccddeeff00112233";
    std::string colons;
    // Builds the spelling with a colon between bytes, "01:23:45" and so on. The first pair gets no
    // colon before it.
    for (std::size_t i = 0; i < hash.size(); i += 2)
        colons += (i ? ":" : "") + hash.substr(i, 2);
    // The order here is not that of the struct: the name comes second and the SHA-1 third, so that
    // most rows can leave out everything after the name. The body puts them back in the struct's
    // order.
    auto signer = [](std::string sha256, std::string name, std::string sha1 = "", std::string organization = "",
                     std::string issuer = "", std::string issuerSha256 = "", std::string issuerSha1 = "") {
        return zu::net::SignerIdentity{sha256, sha1, name, organization, issuer, issuerSha256, issuerSha1};
    };
    const std::string pin = "Velvin Test Signer|O=Velvin Test|CA=Velvin Test Root";
    struct Case {
        std::string entries;
        zu::net::SignerIdentity signer;
        bool accepted;
    };
    // Entries are separated by semicolons, blanks around them are ignored, and one match is
    // enough. Within an entry every field given has to match, so a signer without an organization
    // fails a pin that asks for one. Case matters for names but not for hashes. Empty entries
    // match nobody, and an empty subject does not match a name entry. With its first digit cut
    // off, the 63-digit hash is no thumbprint and is compared as a name.
    const Case cases[] = {
        {hash, signer(hash, "Anyone"), true},
        {colons, signer(hash, ""), true},
        {" " + hash + " ", signer("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", ""), true},
        {hash, signer(other, "Anyone"), false},
        {sha1, signer(other, "Anyone", sha1), true},
        {sha1, signer(other, "Anyone", otherSha1), false},
        {"Velvin Test Signer", signer(other, "Velvin Test Signer"), true},
        {"Velvin Test Signer", signer(other, "velvin test signer"), false},
        {"Velvin Test Signer", signer(other, "Velvin Test Signer Two"), false},
        {"Velvin Test Signer", signer("", ""), false},
        {"Someone; " + other + " ;Velvin", signer(other, "Nobody"), true},
        {"Someone; " + other + " ;Velvin", signer(hash, "Velvin"), true},
        {"Someone; " + other + " ;Velvin", signer(hash, "Nobody"), false},
        // A name pin with the organization and the CA: the same name of another organization or CA fails.
        {pin, signer(other, "Velvin Test Signer", "", "Velvin Test", "Velvin Test Root"), true},
        {pin, signer(other, "Velvin Test Signer", "", "Velvin Other", "Velvin Test Root"), false},
        {pin, signer(other, "Velvin Test Signer", "", "", "Velvin Test Root"), false},
        {pin, signer(other, "Velvin Test Signer", "", "Velvin Test", "Velvin Other CA"), false},
        {"Velvin Test Signer|O=Velvin Test", signer(other, "Velvin Test Signer", "", "Velvin Test", "Anyone CA"), true},
        {" Velvin Test Signer | CA=Velvin Test Root ", signer(other, "Velvin Test Signer", "", "X", "Velvin Test Root"),
         true},
        // The CA by its certificate's thumbprint, SHA-256 or SHA-1.
        {"Velvin Test Signer|O=Velvin Test|CA=" + colons,
         signer(other, "Velvin Test Signer", "", "Velvin Test", "Velvin Test Root", hash), true},
        {"Velvin Test Signer|O=Velvin Test|CA=" + hash,
         signer(other, "Velvin Test Signer", "", "Velvin Test", "Velvin Test Root", other), false},
        {"Velvin Test Signer|O=Velvin Test|CA=" + sha1,
         signer(other, "Velvin Test Signer", "", "Velvin Test", "Velvin Test Root", other, sha1), true},
        {"Velvin Test Signer|O=Velvin Test|CA=" + sha1,
         signer(other, "Velvin Test Signer", "", "Velvin Test", "Velvin Test Root", hash, otherSha1), false},
        // A field this build does not know makes the entry match nothing rather than less.
        {"Velvin Test Signer|OU=Velvin", signer(other, "Velvin Test Signer"), false},
        // A hash given as a name is no thumbprint entry, and a subject that looks like a hash no thumbprint.
        {hash.substr(1), signer(hash, ""), false},
        {"", signer(hash, ""), false},
        {";;", signer(hash, ""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Publisher("kind", c.entries).accepts(c.signer), c.accepted)
            << "[" << c.entries << "] " << c.signer.sha256 << " / " << c.signer.name << " / " << c.signer.organization
            << " / " << c.signer.issuerName;
}

TEST(Publisher, KeepsItsKindForMessages) {
    EXPECT_EQ(Publisher("the maker's programs", "X").kind(), "the maker's programs");
}

// The count starts at the offset, but the callback hears a total only once it passes what was
// already reported. Starting over at 0 with 10 reported, chunks of 4 give 4, 8 and 12, and just
// the 12 is told, so a progress display does not jump back. Resuming at 100 tells 105 and 108.
TEST(MonitoredInputStream, AContinuedStreamCountsOnFromTheOffsetAndNeverGoesBack) {
    struct Case {
        std::int64_t offset, reported;
        std::vector<std::size_t> chunks;
        std::vector<std::int32_t> told;
    };
    for (const Case& c : {Case{100, 100, {5, 3}, {105, 108}},  // resumed after 100 bytes
                          Case{0, 10, {4, 4, 4}, {12}},        // started over after 10 told
                          Case{0, 0, {2}, {2}}}) {
        std::vector<std::int32_t> told;
        MonitoredInputStream s(std::make_unique<ChunkStream>(c.chunks, "body"), c.offset, 1000, c.reported,
                               [&](std::int32_t done, std::int32_t total) {
                                   EXPECT_EQ(total, 1000);
                                   told.push_back(done);
                               });
        char buffer[16];
        while (s.read(buffer, sizeof buffer)) {
        }
        EXPECT_EQ(told, c.told) << c.offset << " " << c.reported;
    }
}

// Transient means worth another attempt. The statuses are single values, not a range: 500 and 502
// to 504 qualify while 501 and 505 do not, and among the 4xx only 408 and 429 do. Treating a whole
// class alike would repeat requests whose answer will not change.
TEST(RetryRules, OnlyTheServersPassingTroublesAreTransient) {
    for (int status : {408, 429, 500, 502, 503, 504})
        EXPECT_TRUE(isTransientStatus(status)) << status;
    for (int status : {200, 206, 301, 400, 401, 403, 404, 407, 410, 416, 501, 505})
        EXPECT_FALSE(isTransientStatus(status)) << status;
    for (unsigned long code : {12002ul, 12029ul, 12030ul, 12152ul, 10053ul, 10054ul, 10060ul, 10061ul, 0x80090318ul})
        EXPECT_TRUE(isTransientNetworkError(code)) << code;
    // A name that does not resolve, certificates and TLS, a bad address, cancelled, redirections.
    for (unsigned long code : {12007ul, 12175ul, 12157ul, 12045ul, 12038ul, 12037ul, 12005ul, 12017ul, 12156ul, 5ul})
        EXPECT_FALSE(isTransientNetworkError(code)) << code;
}

// The wait is the first wait doubled for each further failure, then moved by a fifth of it times
// the spread, which runs from -1 to 1: failure 4 gives 8000, or 6400 at spread -1, and failure 2
// with a first wait of 10 and spread 0.5 gives 20 * 1.1 = 22. A server's wish replaces all of
// this, even a wish of 0, but is cut to 30 first waits: 120000 becomes 30000, or 300 when the
// first wait is 10.
TEST(RetryRules, WaitsDoubleWithASpreadOfAFifthAndTheServersWishIsCapped) {
    struct Case {
        int failed;
        std::int64_t first;
        double spread;
        std::optional<std::int64_t> retryAfterMs;
        std::int64_t expected;
    };
    for (const Case& c : {Case{1, 1000, 0.0, {}, 1000}, Case{2, 1000, 0.0, {}, 2000}, Case{3, 1000, 0.0, {}, 4000},
                          Case{4, 1000, 0.0, {}, 8000}, Case{1, 1000, 1.0, {}, 1200}, Case{4, 1000, -1.0, {}, 6400},
                          Case{2, 10, 0.5, {}, 22}, Case{3, 1000, 0.0, 5000, 5000}, Case{1, 1000, 0.7, 0, 0},
                          Case{1, 1000, 0.0, 120000, 30000}, Case{1, 10, 0.0, 120000, 300}}) {
        EXPECT_EQ(retryWaitMs(c.failed, c.first, c.spread, c.retryAfterMs), c.expected)
            << c.failed << " " << c.first << " " << c.spread;
    }
}

// Turns the action into a word so that a failed comparison prints names instead of numbers. A new
// action needs its case here, or it shows up as "?".
const char* actionName(Action action) {
    switch (action) {
        case Action::Done: return "Done";
        case Action::Abandon: return "Abandon";
        case Action::GiveUp: return "GiveUp";
        case Action::Retry: return "Retry";
        case Action::Resume: return "Resume";
        case Action::StartOver: return "StartOver";
    }
    return "?";
}

// Every outcome at the first attempt, the one before the last and the last, with nothing held, a resumable
// part, and parts that cannot be resumed (no validator, no length).
TEST(RetryRules, TheStepAfterEachOutcomeAtEachAttemptBoundary) {
    using Kind = Outcome::Kind;
    // The fields are the bytes held, the full length and the validator. Only the second can be
    // resumed; the two after it each lack one thing that resuming needs, and so must lead to
    // starting over.
    const Held none;
    const Held resumable{120000, 300000, "\"v1\""};
    const Held noValidator{120000, 300000, ""};
    const Held noLength{120000, -1, "\"v1\""};
    struct Case {
        Kind kind;
        int attempt;
        Held held;
        Action action;
        std::int64_t waitMs;
    };
    // Refused and BrokeOff share the same rule: give up at attempt 5, else resume, start over or
    // simply retry depending on what is held, after the doubled wait (1000 at attempt 1, 8000 at
    // attempt 4). Mismatch tries again without waiting. Answered ends the matter at once, but with
    // a part held it is Abandon instead of Done. Complete is Done even at the last attempt, so
    // success is decided before the attempts are counted.
    const Case cases[] = {
        {Kind::Complete, 1, none, Action::Done, 0},
        {Kind::Complete, 4, resumable, Action::Done, 0},
        {Kind::Complete, 5, resumable, Action::Done, 0},
        {Kind::Answered, 1, none, Action::Done, 0},
        {Kind::Answered, 5, none, Action::Done, 0},
        {Kind::Answered, 2, resumable, Action::Abandon, 0},
        {Kind::Answered, 5, resumable, Action::Abandon, 0},
        {Kind::Refused, 1, none, Action::Retry, 1000},
        {Kind::Refused, 4, none, Action::Retry, 8000},
        {Kind::Refused, 5, none, Action::GiveUp, 0},
        {Kind::Refused, 1, resumable, Action::Resume, 1000},
        {Kind::Refused, 4, resumable, Action::Resume, 8000},
        {Kind::Refused, 5, resumable, Action::GiveUp, 0},
        {Kind::Refused, 2, noValidator, Action::StartOver, 2000},
        {Kind::BrokeOff, 1, none, Action::Retry, 1000},
        {Kind::BrokeOff, 1, resumable, Action::Resume, 1000},
        {Kind::BrokeOff, 4, resumable, Action::Resume, 8000},
        {Kind::BrokeOff, 5, resumable, Action::GiveUp, 0},
        {Kind::BrokeOff, 1, noValidator, Action::StartOver, 1000},
        {Kind::BrokeOff, 4, noLength, Action::StartOver, 8000},
        {Kind::BrokeOff, 5, noValidator, Action::GiveUp, 0},
        {Kind::Mismatch, 1, none, Action::Retry, 0},
        {Kind::Mismatch, 4, none, Action::Retry, 0},
        {Kind::Mismatch, 5, none, Action::GiveUp, 0},
        // Past the last attempt there is nothing more to try.
        {Kind::Refused, 6, none, Action::GiveUp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " at attempt " << c.attempt << " holding "
                                        << c.held.bytes << "/" << c.held.total << " " << c.held.validator);
        // A spread of 0 and no wish from the server keep the waits exact, so they can be compared
        // as plain numbers.
        const Step step = next(Outcome{c.kind, std::nullopt}, c.attempt, c.held, Pacing{1000, 0.0});
        EXPECT_STREQ(actionName(step.action), actionName(c.action));
        EXPECT_EQ(step.waitMs, c.waitMs);
    }
}

// The server's wish replaces the doubling, in first waits, capped at 30 of them (also far beyond what a
// millisecond count holds); the spread moves only the doubled waits.
TEST(RetryRules, TheWaitOfAStepFollowsTheServerElseDoublesWithTheSpread) {
    struct Case {
        int attempt;
        std::optional<std::int64_t> retryAfterSeconds;
        Pacing pacing;
        std::int64_t waitMs;
    };
    // The server's seconds count as multiples of the first wait: 3 gives 3000 with a first wait of
    // 1000 but 30 with one of 10, which lets tests with short waits keep the same proportions. The
    // 18-digit wish times 1000 does not fit in 64 bits and still has to give 30000, so a change to
    // this conversion must bound the wish before multiplying.
    const Case cases[] = {
        {1, 3, {1000, 0.0}, 3000},
        {4, 3, {1000, 1.0}, 3000},
        {1, 0, {1000, 0.5}, 0},
        {2, 30, {1000, 0.0}, 30000},
        {2, 31, {1000, 0.0}, 30000},
        {1, 999999999999999999, {1000, 0.0}, 30000},
        {1, 3, {10, 0.0}, 30},
        {2, std::nullopt, {1000, 1.0}, 2400},
        {3, std::nullopt, {1000, -1.0}, 3200},
        {1, std::nullopt, {10, 0.0}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attempt << " " << c.retryAfterSeconds.value_or(-1) << " "
                                        << c.pacing.firstWaitMs << " " << c.pacing.spread);
        const Step step = next(Outcome{Outcome::Kind::Refused, c.retryAfterSeconds}, c.attempt, Held{}, c.pacing);
        EXPECT_EQ(step.action, Action::Retry);
        EXPECT_EQ(step.waitMs, c.waitMs);
    }
    // The server's wish sets the wait of a resumed attempt as well, but it does not buy a further
    // attempt after the fifth.
    const Held resumable{10, 20, "\"v1\""};
    EXPECT_EQ(next(Outcome{Outcome::Kind::Refused, 3}, 1, resumable, Pacing{1000, 0.0}).waitMs, 3000);
    EXPECT_EQ(next(Outcome{Outcome::Kind::Refused, 3}, 5, resumable, Pacing{1000, 0.0}).action, Action::GiveUp);
}

// Five attempts at most, whatever failed: four steps try again, the fifth gives up.
TEST(RetryRules, EveryFailureGivesUpAtTheFifthAttempt) {
    using Kind = Outcome::Kind;
    for (Kind kind : {Kind::Refused, Kind::BrokeOff, Kind::Mismatch}) {
        int tries = 0;
        int attempt = 1;
        // The loop ends only when the rules say GiveUp, so rules that never gave up would hang
        // here instead of failing. Attempts 1 to 4 each add a try; attempt 5 stops the loop before
        // it is counted.
        for (; next(Outcome{kind, std::nullopt}, attempt, Held{}, Pacing{1000, 0.0}).action != Action::GiveUp;
             ++attempt)
            ++tries;
        EXPECT_EQ(tries, 4) << static_cast<int>(kind);
        EXPECT_EQ(attempt, 5) << static_cast<int>(kind);
    }
}

// Resuming needs at least one byte held, a validator and a full length above zero. Without the
// validator the rest could come from a changed file, and without the length nobody could tell
// whether the pieces add up. A date serves as validator just as a quoted tag does.
TEST(RetryRules, OnlyANamedVersionOfAKnownLengthIsResumed) {
    struct Case {
        Held held;
        bool resumable;
    };
    for (const Case& c : {Case{{1, 2, "\"v1\""}, true}, Case{{1, 2, "Sun, 06 Nov 1994 08:49:37 GMT"}, true},
                          Case{{0, 2, "\"v1\""}, false}, Case{{1, 2, ""}, false}, Case{{1, -1, "\"v1\""}, false},
                          Case{{1, 0, "\"v1\""}, false}}) {
        EXPECT_EQ(c.held.resumable(), c.resumable) << c.held.bytes << "/" << c.held.total << " " << c.held.validator;
    }
}

// The current time is passed in, so a date becomes a wait without reading the clock: 08:50:07
// minus 08:49:37 is 30. A date already past gives 0, not a negative wait. No value and 0 mean
// different things to the caller: 0 is a wish to go on at once, while no value leaves the doubled
// wait in force. The older date form with a full weekday name is not read.
TEST(RetryRules, RetryAfterIsSecondsOrAnHttpDate) {
    const std::int64_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    for (const Case& c : {Case{"120", 120}, Case{" 0 ", 0}, Case{"Sun, 06 Nov 1994 08:50:07 GMT", 30},
                          Case{"Sun, 06 Nov 1994 08:49:00 GMT", 0}, Case{"Mon, 07 Nov 1994 08:49:37 GMT", 86400},
                          Case{"Thu, 01 Jan 1970 00:00:00 GMT", 0}, Case{"-5", std::nullopt},
                          Case{"soon", std::nullopt}, Case{"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
                          Case{"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(parseRetryAfter(c.text, now), c.seconds) << c.text;
    }
}

// A part continues the held bytes only if it starts where they end, names the same total and runs
// to the last byte: 100-199/200 fits 100 held bytes of 200, since 199 is the final position. A
// total of "*" is read as -1 and then matches no known length, so such an answer cannot be
// appended.
TEST(RetryRules, ContentRangeAndWhetherItContinuesTheBytesHeld) {
    auto range = parseContentRange("bytes 100-199/200");
    ASSERT_TRUE(range);
    EXPECT_TRUE(continuesAt(*range, 100, 200));
    EXPECT_FALSE(continuesAt(*range, 99, 200));   // not where the held bytes end
    EXPECT_FALSE(continuesAt(*range, 100, 300));  // another length: another content
    auto open = parseContentRange("bytes 5-9/*");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->total, -1);
    EXPECT_FALSE(continuesAt(*open, 5, 10));
    ASSERT_TRUE(parseContentRange("bytes 100-149/200"));
    // The result may be dereferenced here because the assertion above has already stopped the test
    // if the same text does not parse.
    EXPECT_FALSE(continuesAt(*parseContentRange("bytes 100-149/200"), 100, 200));  // stops short
    for (const char* bad :
         {"", "bytes */200", "bytes 10-5/20", "bytes 0-20/20", "items 0-1/2", "bytes 0-1", "bytes a-1/2"})
        EXPECT_FALSE(parseContentRange(bad)) << bad;
}

// "bytes FIRST-LAST/TOTAL" exactly: no blank inside, LAST neither before FIRST nor at or past TOTAL.
TEST(RetryRules, ContentRangeAcceptsOnlyTheExactForm) {
    // LAST is a position, not a count, so it reaches at most TOTAL - 1: "0-0/1" is one whole byte
    // and "0-99/100" is everything. Counts go up to 18 digits, which always fit in 64 signed bits,
    // so parsing needs no overflow check beyond the length.
    struct Accepted {
        const char* text;
        std::int64_t first, last, total;
    };
    for (const Accepted& c : {Accepted{"bytes 0-0/1", 0, 0, 1},          // one byte, the only one
                              Accepted{"bytes 7-7/20", 7, 7, 20},        // one byte inside
                              Accepted{"bytes 99-99/100", 99, 99, 100},  // the last byte
                              Accepted{"bytes 0-99/100", 0, 99, 100},    // all of it
                              Accepted{"bytes 3-3/*", 3, 3, -1},         // total unknown
                              Accepted{" bytes 1-2/3\t", 1, 2, 3},       // the header's own blanks around it
                              Accepted{"bytes 0-999999999999999998/999999999999999999", 0, 999999999999999998,
                                       999999999999999999}}) {  // the longest counts
        SCOPED_TRACE(c.text);
        auto range = parseContentRange(c.text);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->last, c.last);
        EXPECT_EQ(range->total, c.total);
    }
    for (const char* bad : {
             "0-1/2",
             "bytes",
             "bytes ",
             "bytes 0-1/",  // missing parts
             "bits 0-1/2",
             "byte 0-1/2",
             "bytes=0-1/2",
             "bytes0-1/2",  // another unit
             "bytes 01/2",
             "bytes 0/1",
             "bytes 0-/2",
             "bytes -1/2",
             "bytes 0+1/2",  // no dash or side
             "bytes 5-4/10",
             "bytes 1-0/*",  // last before first
             "bytes 0-10/10",
             "bytes 0-11/10",
             "bytes 0-0/0",  // at or past the total
             "bytes */*",
             "bytes */10",
             "bytes 0-*/10",
             "bytes *-1/10",  // "*" where a count goes
             "bytes 0 -1/2",
             "bytes 0- 1/2",
             "bytes 0-1 /2",
             "bytes 0-1/ 2",
             "bytes  0-1/2",  // blanks inside
             "bytes\t0-1/2",
             "bytes 0-1/2 3",
             "bytes 0-1/9999999999999999999",
             "bytes 0-9999999999999999999/*",  // past 18 digits
             "bytes 99999999999999999999-1/2",
             "bytes 0-1/2x",
             "bytes 0-1/2/3",
             "bytes 0-1-2/3",
             "bytes 0-1/*x",
             "bytes 0x0-1/2",  // junk
             "bytes -0-1/2",
             "bytes 0--1/2",
             "bytes 0-1/-2",
             "bytes +0-1/2",  // signs
         })
        EXPECT_FALSE(parseContentRange(bad)) << '"' << bad << '"';
}

// A weak tag, marked W/, does not promise identical bytes, so it is passed over in favour of the
// date, and alone it gives an empty string. An empty validator makes a held part not resumable,
// and the download then starts over. The tag keeps its quotes, because the value is used as the
// server sent it.
TEST(RetryRules, TheValidatorIsAStrongETagElseLastModified) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> headers;
        const char* expected;
    };
    for (const Case& c : {Case{{{"ETag", "\"v1\""}, {"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}}, "\"v1\""},
                          Case{{{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}}, "Sun, 06 Nov 1994 08:49:37 GMT"},
                          Case{{{"ETag", "W/\"weak\""}, {"Last-Modified", "Mon, 07 Nov 1994 08:49:37 GMT"}},
                               "Mon, 07 Nov 1994 08:49:37 GMT"},
                          Case{{{"ETag", "W/\"weak\""}}, ""}, Case{{}, ""}}) {
        HttpHeaders headers;
        for (auto [name, value] : c.headers)
            headers.add(name, value);
        EXPECT_EQ(rangeValidator(headers), c.expected);
    }
}

// Milliseconds become seconds with trailing zeros dropped: 1700 gives "1.7" and 2000 gives "2"
// without a point, but the zeros after the point are kept, so 12 gives "0.012".
TEST(RetryRules, SecondsForTheLog) {
    EXPECT_EQ(secondsText(2000), "2");
    EXPECT_EQ(secondsText(1700), "1.7");
    EXPECT_EQ(secondsText(12), "0.012");
    EXPECT_EQ(secondsText(0), "0");
    EXPECT_EQ(parseCount("123"), 123);
    // A count has to be digits to the end. Leading digits are not accepted on their own, and 19
    // digits are refused instead of wrapping round or being cut.
    EXPECT_FALSE(parseCount("1x"));
    EXPECT_FALSE(parseCount("9999999999999999999"));
}

}  // namespace
