// The download engine against a scripted loopback server: faults, retries, resumption, limits.
#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "base/exception.h"
#include "support/envsetting.h"
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "testfiles.h"
#include "win32/files.h"
#include "zu/net/httpdownloader.h"
#include "zu/net/monitoredhttpdownloader.h"
#include "zu/net/neterrors.h"

using namespace zu::net;
using test::HttpServer;
using test::TempFolder;
using testing::HasSubstr;

namespace {

using Response = HttpServer::Response;
// The cases cut bodies at up to 120000 bytes, so this must stay well above that for a resumption
// to have something left to fetch. APartialAnswerOfTheWrongLengthStartsOver also spells the size
// out in its "Content-Range" text, which has to change with it.
constexpr std::size_t kSize = 300000;

// Waits that are counted, not spent: on this clock time passes only in the waits, each at once. It starts
// at the system's tick, as the reads' own deadline counts. From the wait numbered `quitAt` on (1-based; 0
// for never) the program is ending.
class FakeClock {
public:
    // Both functions capture `this`, so the FakeClock must stay in place and outlive every
    // downloader given its clock. The first tells the time in milliseconds. The second takes a
    // wait and answers whether the download may go on.
    HttpDownloader::Clock clock() {
        return {[this] { return start_ + slept_; },
                [this](std::chrono::milliseconds wait) {
                    // Recorded before the `quitAt` test, so the refused wait is counted too: with
                    // quitAt = 2, `waits` ends with two entries.
                    waits.push_back(wait.count());
                    // A refused wait leaves the time where it was. Because of >=, later waits
                    // would be refused as well.
                    if (quitAt != 0 && waits.size() >= quitAt) return false;
                    // This is the sole way time moves here: after waits of 1000 and 2000 ms the
                    // clock reads start_ + 3000, however long the test really took. Deadlines that
                    // include the waits can thus be reached without sleeping.
                    slept_ += wait.count();
                    return true;
                }};
    }
    // Lengths asked for, in milliseconds and in order. Waits of 0 ms are entries too, so the size
    // is the number of times the downloader asked to wait.
    std::vector<std::int64_t> waits;
    std::size_t quitAt = 0;

private:
    // Read once at construction and then fixed, so real time spent on the loopback transfers does
    // not show on this clock.
    std::int64_t start_ = static_cast<std::int64_t>(GetTickCount64());
    std::int64_t slept_ = 0;
};

// The returned downloader keeps pointing at `time` through the clock's functions, so `time` has to
// be a named object that lives longer than the call using the downloader.
HttpDownloader downloader(FakeClock& time, float timeoutSeconds = HttpRequest::defaultTimeout) {
    HttpDownloader d(timeoutSeconds);
    d.setClock(time.clock());
    return d;
}

// Short waits: 10 ms before the second attempt instead of a second (for the log lines; most tests count them
// on a FakeClock instead of spending them).
class Transfer : public testing::Test {
protected:
    // "Retry-After" is scaled by this value as well: 3 becomes 30 ms here, not 3 s.
    test::EnvSetting waits{L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"10"};
};

// With `ranges` set the scripted server can answer a "Range" request with a part, which the
// resumption cases depend on. Passing an "ETag" or "Last-Modified" header gives the client a
// validator; without one it has to start over.
Response whole(std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    Response r;
    r.body = std::move(body);
    r.headers = std::move(headers);
    r.ranges = true;
    return r;
}

// The body ends (a plain close) after `bytes` of the announced length.
Response cutAfter(Response r, std::size_t bytes) {
    // The count is of bytes sent in this answer, not an offset in the file: an answer resumed at
    // 10000 and cut after 10000 leaves the client holding 20000. The zero `stallFor` makes the
    // close immediate, where a long one would run into the client's time-out.
    r.stallAfter = bytes;
    r.stallFor = std::chrono::milliseconds(0);
    return r;
}

// The connection is reset after `bytes`: how many of them reach the client depends on timing.
Response resetAfter(Response r, std::size_t bytes) {
    r.dropAfter = bytes;
    return r;
}

// The four-byte body stands out from the pattern bodies, so an error answer that leaked into the
// result would make the byte comparison fail.
Response status(int code, std::vector<std::pair<std::string, std::string>> headers = {}) {
    Response r;
    r.status = code;
    r.body = "busy";
    r.headers = std::move(headers);
    return r;
}

// Comparing to a bool keeps a failure readable: EXPECT_EQ on the strings would print both bodies,
// hundreds of thousands of bytes.
bool sameBytes(const std::string& a, const std::string& b) { return a.size() == b.size() && a == b; }

// What each request asked: its "Range" and "If-Range", "-" when absent; "bytes=*-" stands for any range
// that starts past zero (after a reset, how much arrived depends on timing).
std::vector<std::string> asked(const HttpServer& server, const std::vector<std::string>& expected) {
    // `expected` decides just which ranges are loosened to "bytes=*-". It hides no missing or
    // additional request, and an empty list leaves every range exact.
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
        // A header that is present but empty gives an empty text, not "-", so the two cases stay
        // distinguishable.
        std::string range = r.hasHeader("Range") ? r.header("Range") : "-";
        const std::size_t i = out.size();
        // "bytes=" has six characters, so range[6] is the first digit, and the shortest match is
        // eight long, such as "bytes=1-". "bytes=81920-" is loosened; "bytes=0-" and the closed
        // "bytes=5-9" stay as they are and fail the comparison.
        if (i < expected.size() && expected[i].rfind("bytes=*-", 0) == 0 && range.rfind("bytes=", 0) == 0 &&
            range.size() > 7 && range[6] != '0' && range.back() == '-')
            range = "bytes=*-";
        // The validator is kept verbatim even beside a loosened range, so a resumption after a
        // reset must still send the right "If-Range".
        out.push_back(range + " " + (r.hasHeader("If-Range") ? r.header("If-Range") : "-"));
    }
    return out;
}

// The quotes belong to the ETag's value and must come back unchanged in "If-Range".
const std::string kEtag = "\"v1\"";
const std::string kDate = "Sun, 06 Nov 1994 08:49:37 GMT";

// Faults that another attempt mends, each with what the attempts must ask and what must arrive.
TEST_F(Transfer, RecoversFromEveryTransientFault) {
    const std::string body = nettest::patternBody(kSize);
    // 300500 bytes, shifted by 500, so both length and content differ from `body`: byte 0 is 173
    // instead of 0. Old bytes left in front of the new content would therefore show.
    const std::string changed = nettest::patternBody(kSize + 1000).substr(500);
    struct Case {
        const char* name;
        std::vector<Response> responses;
        std::vector<std::string> asked;
        std::string expected;
    };
    // The connection stays open but silent for 10 s after 100000 bytes. The loop's downloader has
    // a time-out of 1 s, so the client gives up first and must keep what it already has.
    Response stalled = whole(body, {{"Last-Modified", kDate}});
    stalled.stallAfter = 100000;
    stalled.stallFor = std::chrono::seconds(10);
    Response resetAtOnce = whole(body);
    resetAtOnce.resetAtOnce = true;
    // The range starts at 0 while the client holds 120000 bytes, so this body cannot be appended.
    // The request after it must carry neither "Range" nor "If-Range".
    Response wrongRange = status(206, {{"Content-Range", "bytes 0-9/" + std::to_string(kSize)}, {"ETag", kEtag}});
    // The last response of a sequence also serves later requests: the 416 case lists two responses
    // for three requests, its 1000-byte body being first too short for the range and then sent
    // whole. The four-cut case uses up all five attempts, each cut adding 10000 bytes to those
    // held.
    const std::vector<Case> cases = {
        {"cut with an ETag resumes",
         {cutAfter(whole(body, {{"ETag", kEtag}}), 120000), whole(body, {{"ETag", kEtag}})},
         {"- -", "bytes=120000- " + kEtag},
         body},
        {"stall with Last-Modified resumes",
         {stalled, whole(body, {{"Last-Modified", kDate}})},
         {"- -", "bytes=100000- " + kDate},
         body},
        {"reset mid-body resumes",
         {resetAfter(whole(body, {{"ETag", kEtag}}), 120000), whole(body, {{"ETag", kEtag}})},
         {"- -", "bytes=*- " + kEtag},
         body},
        {"cut without a validator starts over", {cutAfter(whole(body), 120000), whole(body)}, {"- -", "- -"}, body},
        {"changed content starts over",
         {cutAfter(whole(body, {{"ETag", kEtag}}), 120000), whole(changed, {{"ETag", "\"v2\""}})},
         {"- -", "bytes=120000- " + kEtag},
         changed},
        {"a held length past the new content: 416, then all",
         {cutAfter(whole(body, {{"ETag", kEtag}}), 120000), whole(body.substr(0, 1000), {{"ETag", kEtag}})},
         {"- -", "bytes=120000- " + kEtag, "- -"},
         body.substr(0, 1000)},
        {"a range that does not continue starts over",
         {cutAfter(whole(body, {{"ETag", kEtag}}), 120000), wrongRange, whole(body, {{"ETag", kEtag}})},
         {"- -", "bytes=120000- " + kEtag, "- -"},
         body},
        {"reset before the headers", {resetAtOnce, whole(body)}, {"- -", "- -"}, body},
        {"503 with Retry-After", {status(503, {{"Retry-After", "2"}}), whole(body)}, {"- -", "- -"}, body},
        {"408", {status(408), whole(body)}, {"- -", "- -"}, body},
        {"429", {status(429), whole(body)}, {"- -", "- -"}, body},
        {"500", {status(500), whole(body)}, {"- -", "- -"}, body},
        {"502 twice", {status(502), status(502), whole(body)}, {"- -", "- -", "- -"}, body},
        {"504", {status(504), whole(body)}, {"- -", "- -"}, body},
        {"four cuts, the fifth attempt completes",
         {cutAfter(whole(body, {{"ETag", kEtag}}), 10000), cutAfter(whole(body, {{"ETag", kEtag}}), 10000),
          cutAfter(whole(body, {{"ETag", kEtag}}), 10000), cutAfter(whole(body, {{"ETag", kEtag}}), 10000),
          whole(body, {{"ETag", kEtag}})},
         {"- -", "bytes=10000- " + kEtag, "bytes=20000- " + kEtag, "bytes=30000- " + kEtag, "bytes=40000- " + kEtag},
         body},
    };
    // Server, folder, log and clock are new for each case, so request counts, waits and log lines
    // do not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.serveSequence("/f", c.responses);
        TempFolder dir;
        test::LogCapture log;
        FakeClock time;
        EXPECT_EQ(downloader(time, 1.0f).downloadFile(Uri::parse(server.url("/f")), dir / "f.bin"), 200);
        EXPECT_TRUE(sameBytes(test::readFile(dir / "f.bin"), c.expected));
        // The first use of c.asked says which ranges may be loosened, the second is the comparison
        // itself.
        EXPECT_EQ(asked(server, c.asked), c.asked);
        // An immediate new attempt counts as a wait of 0 ms, so the rule also holds after a range
        // that did not continue.
        EXPECT_EQ(time.waits.size(), c.asked.size() - 1) << "one wait between two attempts";
        const std::string url = server.url("/f");
        bool logged = false;
        // The length of the wait is left out of the match because it varies from run to run; the
        // exact text is checked where "Retry-After" fixes it.
        for (const auto& line : log.lines())
            logged = logged || (line.rfind("WARN: Download attempt 1 of 5 for " + url + " failed: ", 0) == 0 &&
                                line.find("; trying again in ") != std::string::npos);
        EXPECT_TRUE(logged) << "the first failed attempt is logged with its cause and the wait";
    }
}

TEST_F(Transfer, LogsTheResumptionAndTheWait) {
    const std::string body = nettest::patternBody(kSize);
    HttpServer server;
    server.serveSequence("/f", {status(503, {{"Retry-After", "3"}}), cutAfter(whole(body, {{"ETag", kEtag}}), 65536),
                                whole(body, {{"ETag", kEtag}})});
    test::LogCapture log;
    const std::string url = server.url("/f");
    FakeClock time;
    EXPECT_TRUE(sameBytes(downloader(time).read(url), body));
    // Retry-After 3 counts in first waits: 3 x 10 ms.
    EXPECT_TRUE(log.contains("WARN: Download attempt 1 of 5 for " + url +
                             " failed: The server answered 503 "
                             "Service Unavailable for " +
                             url + "; trying again in 0.03 s\n"));
    // An exact offset can be expected because the body ends with a plain close; after a reset the
    // number of bytes held would vary.
    EXPECT_TRUE(log.contains("INFO: Resuming " + url + " at byte 65536 of " + std::to_string(kSize) + "\n"));
}

// Faults that no attempt mends: one request, the error as it always was.
TEST_F(Transfer, DoesNotRetryWhatIsNotTransient) {
    // The neighbours of these codes are retried: 408 and 429 among the 4xx, and 500, 502, 503 and
    // 504 among the 5xx. A change to the set of transient codes has to keep both lists in step.
    for (int code : {400, 401, 403, 404, 410, 501}) {
        HttpServer server;
        server.serve("/f", status(code));
        TempFolder dir;
        FakeClock time;
        // A final status is returned as the result, not thrown, and no file is left at the target.
        // A transient status that outlasts the attempts throws instead.
        EXPECT_EQ(downloader(time).downloadFile(Uri::parse(server.url("/f")), dir / "f.bin"), code);
        EXPECT_EQ(server.requestCount("/f"), 1u) << code;
        EXPECT_TRUE(time.waits.empty()) << code;
        EXPECT_FALSE(win32::pathExists(dir / "f.bin")) << code;
    }
}

TEST_F(Transfer, AfterTheLastAttemptTheErrorCountsThemAndKeepsTheCause) {
    struct Case {
        const char* name;
        Response response;
        std::string message;  // after the URL
        std::string cause;
    };
    // The cut body has no validator, so each attempt starts from zero and ends at the same 1000
    // bytes. With an ETag the attempts would add up instead of repeating the same fault.
    const std::vector<Case> cases = {
        {"503", status(503), " failed after 5 attempts", "The server answered 503 Service Unavailable for "},
        {"cut body", cutAfter(whole(nettest::patternBody(kSize)), 1000), " failed after 5 attempts",
         "The connection closed after "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.serve("/f", c.response);
        const std::string url = server.url("/f");
        test::LogCapture log;
        FakeClock time;
        try {
            downloader(time).read(url);
            FAIL() << "no exception";
        } catch (const zu::ZUDownloadException& e) {
            EXPECT_THAT(e.message(), HasSubstr(url + c.message));
            EXPECT_THAT(e.causeMessage(), HasSubstr(c.cause));
        }
        EXPECT_EQ(server.requestCount("/f"), 5u);
        // No wait follows the fifth attempt, since nothing comes after it.
        EXPECT_EQ(time.waits.size(), 4u);
        bool gaveUp = false;
        for (const auto& l : log.lines())
            gaveUp = gaveUp || (l.rfind("ERROR: Download attempt 5 of 5 for " + url + " failed: ", 0) == 0 &&
                                l.find("; giving up") != std::string::npos);
        EXPECT_TRUE(gaveUp);
    }
}

// The waits at their usual length (a second, doubling), counted on the clock and spent in no real time.
class TransferWaits : public testing::Test {
protected:
    test::EnvSetting waits{L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"1000"};
    FakeClock time;
};

TEST_F(TransferWaits, FourWaitsDoubleBetweenFiveAttempts) {
    HttpServer server;
    server.serve("/f", status(503));
    // Real time, unlike `time`: the nominal waits add up to 1 + 2 + 4 + 8 = 15 s, so finishing
    // within 10 s shows they were not slept.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(downloader(time).read(server.url("/f")), zu::ZUDownloadException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "15 s of waits";
    EXPECT_EQ(server.requestCount("/f"), 5u);
    ASSERT_EQ(time.waits.size(), 4u);
    // Each wait may lie a fifth either side of its nominal length, and the doubling applies to the
    // nominal one: 800 to 1200 ms, 1600 to 2400, 3200 to 4800, 6400 to 9600.
    std::int64_t base = 1000;
    for (std::int64_t wait : time.waits) {
        EXPECT_GE(wait, base * 8 / 10);
        EXPECT_LE(wait, base * 12 / 10);
        base *= 2;
    }
}

// The server's "Retry-After" (in seconds), the doubled wait before a resumption, none before asking again
// for a range that did not continue.
TEST_F(TransferWaits, EachWaitIsTheOneItsFailureAsks) {
    const std::string body = nettest::patternBody(kSize);
    Response wrongRange = status(206, {{"Content-Range", "bytes 0-9/" + std::to_string(kSize)}, {"ETag", kEtag}});
    HttpServer server;
    server.serveSequence("/f", {status(503, {{"Retry-After", "3"}}), cutAfter(whole(body, {{"ETag", kEtag}}), 65536),
                                wrongRange, whole(body, {{"ETag", kEtag}})});
    test::LogCapture log;
    const std::string url = server.url("/f");
    EXPECT_TRUE(sameBytes(downloader(time).read(url), body));
    // The empty list asks for exact ranges. The last request is again "- -": the bytes held were
    // given up after the range that did not continue.
    EXPECT_EQ(asked(server, {}), (std::vector<std::string>{"- -", "- -", "bytes=65536- " + kEtag, "- -"}));
    ASSERT_EQ(time.waits.size(), 3u);
    // Exact, without the variation of the doubled waits: 3 times the first wait of 1000 ms.
    EXPECT_EQ(time.waits[0], 3000);
    // The wait that followed "Retry-After" counts as a step of the doubling, so this second one is
    // nominally 2000 ms, not 1000.
    EXPECT_GE(time.waits[1], 1600);
    EXPECT_LE(time.waits[1], 2400);
    EXPECT_EQ(time.waits[2], 0);
    EXPECT_TRUE(log.contains("WARN: Download attempt 1 of 5 for " + url +
                             " failed: The server answered 503 Service Unavailable for " + url +
                             "; trying again in 3 s\n"));
    EXPECT_TRUE(log.contains("WARN: Download attempt 3 of 5 for " + url + " failed: The server's range \"bytes 0-9/" +
                             std::to_string(kSize) + "\" does not continue the " + std::to_string(kSize) +
                             " bytes held; trying again in 0 s\n"));
}

// The deadline counts the waits: a wait that would pass it is not begun.
TEST_F(TransferWaits, AWaitPastTheDeadlineEndsTheDownloadBeforeIt) {
    // The limit gives the same result whatever the variation. The first three waits take 5.6 to
    // 8.4 s, inside 10 s, and with the fourth the sum is at least 12 s.
    test::EnvSetting deadline(L"VELVIN_DOWNLOAD_DEADLINE_S", L"10");
    HttpServer server;
    server.serve("/f", status(503));
    try {
        downloader(time).read(server.url("/f"));
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(e.message(), "Downloading " + server.url("/f") + " failed");
        EXPECT_EQ(e.causeMessage(), "The download took longer than the limit of 10 s.");
    }
    // 1, 2 and 4 s (each within a fifth) spent; the fourth wait, 8 s, would pass the 10 s.
    EXPECT_EQ(server.requestCount("/f"), 4u);
    // The fourth wait is turned down before the clock is asked, so it leaves no entry, unlike one
    // refused through `quitAt`.
    EXPECT_EQ(time.waits.size(), 3u);
}

TEST_F(TransferWaits, TheEndOfTheProgramDuringAWaitEndsTheDownload) {
    // The first wait passes and the second is refused, so there are two requests and no third.
    time.quitAt = 2;
    HttpServer server;
    server.serve("/f", status(503));
    try {
        downloader(time).read(server.url("/f"));
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(e.message(), "Downloading " + server.url("/f") + " was given up: the program is ending");
        // The cause remains the last attempt's failure; the ending of the program appears in the
        // message alone.
        EXPECT_EQ(e.causeMessage(), "The server answered 503 Service Unavailable for " + server.url("/f"));
    }
    EXPECT_EQ(server.requestCount("/f"), 2u);
    EXPECT_EQ(time.waits.size(), 2u);
}

TEST_F(Transfer, ProgressContinuesFromTheBytesHeldAndNeverGoesBack) {
    const std::string body = nettest::patternBody(kSize);
    // Shifted by 10 but exactly kSize long, so the announced total is the same before and after
    // starting over and one check of `total` serves both cases.
    const std::string changed = nettest::patternBody(kSize + 10).substr(10);
    struct Case {
        const char* name;
        std::vector<Response> responses;
        std::string expected;
    };
    for (const Case& c :
         {Case{"resumed", {cutAfter(whole(body, {{"ETag", kEtag}}), 100000), whole(body, {{"ETag", kEtag}})}, body},
          Case{"started over",
               {cutAfter(whole(body, {{"ETag", kEtag}}), 100000), whole(changed, {{"ETag", "\"v2\""}})},
               changed}}) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.serveSequence("/f", c.responses);
        std::vector<std::pair<std::int32_t, std::int32_t>> calls;
        // This downloader gets no FakeClock, so its wait is really spent, at the fixture's 10 ms.
        // The callback refers to `calls`, which is declared first and so outlives it.
        MonitoredHttpDownloader downloader(
            [&](std::int32_t done, std::int32_t total) { calls.emplace_back(done, total); });
        TempFolder dir;
        downloader.download(server.url("/f"), dir / "f.bin");
        EXPECT_TRUE(sameBytes(test::readFile(dir / "f.bin"), c.expected));
        ASSERT_FALSE(calls.empty());
        std::int32_t previous = 0;
        for (auto [done, total] : calls) {
            // Strictly greater, so neither 0 nor a repeated value may be reported. When the
            // download starts over, progress already reported must not be reported again while the
            // new body catches up.
            EXPECT_GT(done, previous);
            // After a resumption the total is still the whole file's length, not the 200000 bytes
            // left to fetch.
            EXPECT_EQ(total, static_cast<std::int32_t>(kSize));
            previous = done;
        }
        EXPECT_EQ(calls.back().first, static_cast<std::int32_t>(kSize));
    }
}

// The bytes past the announced length never reach the file: the platform's client stops at the length
// (Wine's and Windows' do) or the download fails; either way with one request.
TEST_F(Transfer, MoreBytesThanAnnouncedNeverReachTheFile) {
    HttpServer server;
    Response r;
    r.body = nettest::patternBody(5000);
    // The server's own length header is turned off so that the false one added below is the one
    // sent: 1000 announced, 5000 in the body.
    r.contentLength = false;
    r.headers.emplace_back("Content-Length", "1000");
    server.serve("/f", r);
    try {
        EXPECT_TRUE(sameBytes(HttpDownloader().read(server.url("/f")), r.body.substr(0, 1000)));
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(e.message(), "Downloading " + server.url("/f") + " failed");
        EXPECT_EQ(e.causeMessage(), "The server sent more than the 1000 bytes it announced");
    }
    EXPECT_EQ(server.requestCount("/f"), 1u);
}

// A 206 whose own length disagrees with its range is not taken as the rest of the file.
TEST_F(Transfer, APartialAnswerOfTheWrongLengthStartsOver) {
    const std::string body = nettest::patternBody(kSize);
    HttpServer server;
    // Start and total both fit the 120000 bytes held, so the range alone gives no reason to
    // refuse; the length of the body is what betrays it.
    Response wrongLength = status(206, {{"Content-Range", "bytes 120000-299999/300000"}, {"ETag", kEtag}});
    wrongLength.body = body.substr(120000, 1000);  // Content-Length 1000 where 180000 are due
    server.serveSequence(
        "/f", {cutAfter(whole(body, {{"ETag", kEtag}}), 120000), wrongLength, whole(body, {{"ETag", kEtag}})});
    FakeClock time;
    EXPECT_TRUE(sameBytes(downloader(time).read(server.url("/f")), body));
    EXPECT_EQ(server.requestCount("/f"), 3u);
    // The cut is followed by an ordinary wait, the refused partial answer by one of 0 ms.
    ASSERT_EQ(time.waits.size(), 2u);
    EXPECT_EQ(time.waits[1], 0) << "the next attempt asks for all at once";
}

TEST_F(Transfer, ABodyOverTheSizeLimitIsRefused) {
    // An announced length of 300000 can be compared with the limit up front. Without one, the
    // excess shows only as the bytes are counted on arrival, so both ways need checking.
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        HttpServer server;
        Response r = whole(std::string(300000, 'm'));
        r.contentLength = announced;
        server.serve("/movie", r);
        HttpDownloader downloader;
        downloader.setMaxBytes(100000);
        TempFolder dir;
        try {
            downloader.downloadFile(Uri::parse(server.url("/movie")), dir / "m.swf");
            FAIL() << "no exception";
        } catch (const zu::ZUDownloadException& e) {
            EXPECT_EQ(e.causeMessage(), "The download is larger than the limit of 100000 bytes.");
        }
        // Another attempt would meet the same limit, so the refusal ends the download at once.
        EXPECT_EQ(server.requestCount("/movie"), 1u);
        // Nothing past the limit was written.
        if (win32::pathExists(dir / "m.swf")) {
            EXPECT_LE(test::readFile(dir / "m.swf").size(), 100000u);
        }
    }
}

TEST_F(Transfer, TheSizeLimitIsABuildSettingTheTestBuildTakesFromTheEnvironment) {
    test::EnvSetting limit(L"VELVIN_DOWNLOAD_MAX_BYTES", L"4096");
    HttpServer server;
    // 5000 bytes exceed the limit and 4096 equal it: the limit itself is still allowed.
    server.serve("/f", whole(std::string(5000, 'x')));
    EXPECT_THROW(HttpDownloader().read(server.url("/f")), zu::ZUDownloadException);
    server.serve("/g", whole(std::string(4096, 'x')));
    EXPECT_EQ(HttpDownloader().read(server.url("/g")).size(), 4096u);
}

TEST_F(Transfer, ABodyThatDribblesEndsAtTheDeadline) {
    test::EnvSetting deadline(L"VELVIN_DOWNLOAD_DEADLINE_S", L"2");
    HttpServer server;
    Response r = whole(std::string(100, 'd'));
    // 100 bytes at 200 ms apart would take about 20 s, far past the 2 s deadline, while no single
    // read comes near its time-out. No FakeClock is set, so this deadline passes in real time.
    r.dribble = std::chrono::milliseconds(200);  // each byte well within the 30 s time-out
    server.serve("/slow", r);
    const auto start = std::chrono::steady_clock::now();
    try {
        HttpDownloader().read(server.url("/slow"));
        FAIL() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(e.causeMessage(), "The download took longer than the limit of 2 s.");
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound is a little under 2 s to leave room for the coarse steps of the system's
    // tick; the upper one allows for a slow machine yet stays far below the 20 s of the full body.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(6));
    EXPECT_EQ(server.requestCount("/slow"), 1u);
}

TEST_F(Transfer, AWriteThatFailsIsNotRetried) {
    HttpServer server;
    server.serve("/f", whole("content"));
    TempFolder dir;
    // A folder already has the target's name, so the file cannot be opened for writing.
    std::filesystem::create_directories(win32::widen(dir / "taken"));
    // The error is the file kind, not ZUDownloadException, so callers can tell a local failure
    // from one of the network.
    EXPECT_THROW(HttpDownloader().downloadFile(Uri::parse(server.url("/f")), dir / "taken"), zu::ZUFileException);
    EXPECT_EQ(server.requestCount("/f"), 1u);
}

}  // namespace
