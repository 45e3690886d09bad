// A program that ends while a download waits to try again: the wait ends at once. (Its own process: the
// end of the program cannot be taken back.)
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "support/envsetting.h"
#include "support/httpserver.h"
#include "zu/exception.h"
#include "zu/nativethread.h"
#include "zu/net/httpdownloader.h"
#include "zu/thread.h"

namespace {

TEST(TransferQuit, TheEndOfTheProgramEndsTheWaitBetweenAttempts) {
    test::EnvSetting waits(L"VELVIN_DOWNLOAD_FIRST_WAIT_MS", L"20000");
    test::HttpServer server;
    test::HttpServer::Response busy;
    busy.status = 503;
    server.serve("/f", busy);
    zu::NativeThread quit([] {
        zu::sleepFor(std::chrono::milliseconds(700));
        zu::Thread::requestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        zu::net::HttpDownloader().read(server.url("/f"));
        ADD_FAILURE() << "no exception";
    } catch (const zu::ZUDownloadException& e) {
        EXPECT_EQ(e.message(), "Downloading " + server.url("/f") + " was given up: the program is ending");
        EXPECT_EQ(e.causeMessage(), "The server answered 503 Service Unavailable for " + server.url("/f"));
    }
    quit.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(server.requestCount("/f"), 1u);
    // Later waits do not wait at all.
    EXPECT_FALSE(zu::Thread::pause(std::chrono::seconds(30)));
}

}  // namespace
