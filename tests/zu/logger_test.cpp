/*
 * Pins down how a log call becomes a line and how the logger treats an attached file across
 * threads. The format tests log through a capture object and compare whole lines, level and line
 * feed included. The last test attaches a fake file that blocks inside its write and detaches it
 * from another thread: the detaching call has to wait, because the file may be closed right after
 * it returns.
 */
#include "base/logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "base/nativethread.h"
#include "base/sync.h"
#include "support/logcapture.h"

namespace {

TEST(Logger, InfoWritesLevelColonMessageAndLineFeed) {
    test::LogCapture log;
    zu::logger::info("Start of Main");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: Start of Main\n"}));
}

TEST(Logger, EmptyFormatIsNull) {
    test::LogCapture log;
    zu::logger::info("");
    zu::logger::log("WARN", std::string());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: <NULL>\n", "WARN: <NULL>\n"}));
}

TEST(Logger, BracePlaceholdersTakeArgumentsInOrderOrByIndex) {
    test::LogCapture log;
    zu::logger::info("{} of {}", 3, "four");
    zu::logger::info("{1}-{0}", "a", 7);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: 3 of four\n", "INFO: 7-a\n"}));
}

TEST(Logger, FinishedTextWithBracesIsWrittenAsItStands) {
    test::LogCapture log;
    zu::logger::info("Exception caught: bad {path}");
    // The unclosed brace makes this an invalid format, so the text is kept as it is, the argument
    // is dropped and nothing is raised.
    zu::logger::info("broken {0", 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: Exception caught: bad {path}\n", "INFO: broken {0\n"}));
}

// A file that holds each line until it is let go, and notes whether a line came after it was closed.
class SlowFile : public zu::logger::LineFile {
public:
    void writeLine(std::string_view, std::string_view) noexcept override {
        std::unique_lock lock(mutex_);
        writing_ = true;
        changed_.notify_all();
        // Waiting gives up the mutex, so release() and close() can get in while the line is held.
        // closed_ is read only after the wait, which is how a close that came too early shows up.
        changed_.wait(lock, [this] { return released_; });
        if (closed_) lateLine_ = true;
        writing_ = false;
    }
    const std::string& path() const noexcept override { return path_; }

    void waitUntilWriting() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return writing_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // What a log file's destructor does once it is detached.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    bool lateLine() {
        std::lock_guard lock(mutex_);
        return lateLine_;
    }

private:
    zu::Mutex mutex_;
    zu::ConditionVariable changed_;
    // These flags are read and written under mutex_ only; released_ is never reset, so later lines
    // pass without waiting.
    bool writing_ = false, released_ = false, closed_ = false, lateLine_ = false;
    std::string path_ = "slow.log";
};

// Detaching waits for a line being written: the file may be closed as soon as it is detached.
TEST(Logger, DetachingWaitsForTheLineBeingWritten) {
    SlowFile file;
    zu::logger::attachFile(&file);
    zu::NativeThread writer([] { zu::logger::info("a line"); });
    // Without this the detacher could run before the write has begun and would have nothing to
    // wait for.
    file.waitUntilWriting();
    std::atomic<bool> detached{false};
    zu::NativeThread detacher([&] {
        zu::logger::attachFile(nullptr);
        detached = true;
        file.close();
    });
    // Leaves the detacher time to get through if attachFile() does not wait. A slow start of that
    // thread cannot make the check below fail.
    zu::sleepFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(detached.load());
    file.release();
    writer.join();
    detacher.join();
    EXPECT_TRUE(detached.load());
    EXPECT_FALSE(file.lateLine());
    EXPECT_EQ(zu::logger::filePath(), "");
}

}  // namespace
