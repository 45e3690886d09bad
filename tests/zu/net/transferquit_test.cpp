// A program that ends while a download waits to try again: the wait ends at once. The download runs on a
// thread of a group, as the program's downloads do, and the group is asked to stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "base/exception.h"
#include "base/nativethread.h"
#include "support/envsetting.h"
#include "support/httpserver.h"
#include "zu/net/httpdownloader.h"
#include "zu/thread.h"

namespace {

class Download : public zu::Thread {
public:
    explicit Download(std::string url) : url_(std::move(url)) {}
    bool laterPause = true;

protected:
    void run() override {
        try {
            zu::net::HttpDownloader().read(url_);
        } catch (...) {
            // Later waits of the group do not wait at all.
            laterPause = zu::Thread::pause(std::chrono::seconds(30));
            throw;
        }
    }

private:
    std::string url_;
};

TEST(TransferQuit, TheEndOfTheProgramEndsTheWaitBetweenAttempts) {
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"20000");
    test::HttpServer server;
    test::HttpServer::Response busy;
    busy.status = 503;
    server.serve("/f", busy);
    zu::ThreadGroup group;
    auto download = std::make_shared<Download>(server.url("/f"));
    const auto start = std::chrono::steady_clock::now();
    download->start(group);
    zu::sleepFor(std::chrono::milliseconds(700));
    group.requestStop();
    group.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(download->error());
    try {
        std::rethrow_exception(download->error());
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(e.message(), "Downloading " + server.url("/f") + " was given up: the program is ending");
        EXPECT_EQ(e.causeMessage(), "The server answered 503 Service Unavailable for " + server.url("/f"));
    }
    EXPECT_EQ(server.requestCount("/f"), 1u);
    EXPECT_FALSE(download->laterPause);
}

// A thread of another group, or of none, is not stopped by it.
TEST(TransferQuit, OnlyTheGroupAskedToStopStops) {
    zu::ThreadGroup stopped;
    stopped.requestStop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(zu::Thread::pause(std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

}  // namespace
