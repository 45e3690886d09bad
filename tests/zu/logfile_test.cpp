// The session's log file: named after the start time, one line per message with time and thread, every line
// in the file in the order logged (within moments while the program runs, at once for warnings and errors,
// all of them once the file closes), never more than ten of them kept.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/logger.h"
#include "base/nativethread.h"
#include "support/testfiles.h"
#include "support/writerlines.h"
#include "zu/logfile.h"

namespace {

// Only the time of day varies between tests; the fixed day lets them spell out the expected file
// names in full.
SYSTEMTIME at(WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 16;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

// The path the log file takes in `folder` (the folder as given, then a backslash).
std::string logIn(const test::TempFolder& folder, const std::string& name) {
    return test::u8string(folder.path()) + "\\" + name;
}

// The directory iterator promises no order, so the names are sorted here, and a list compared with
// them has to be sorted as well.
std::vector<std::string> namesIn(const test::TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(test::u8string(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// True once the file holds `text`, within a few seconds.
bool appearsIn(const std::string& path, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
        if (test::readFile(path).find(text) != std::string::npos) return true;
        Sleep(10);
    }
    return false;
}

TEST(LogFile, EveryLoggedLineIsInTheFileWithTimeAndThread) {
    test::TempFolder folder(test::kNonAsciiLabel);
    std::string path;
    {
        zu::LogFile log(test::u8string(folder.path()), at(15, 30, 7));
        zu::logger::FileAttachment attached(log);
        path = log.path();
        EXPECT_EQ(path, logIn(folder, "VelvinDesktopInstaller_20261216_153007.log"));
        EXPECT_EQ(zu::logger::filePath(), path);
        zu::logger::info("Start of Main");
        // Readable while the program runs: nothing waits for a flush or for the end.
        EXPECT_TRUE(appearsIn(path, "INFO: Start of Main\r\n")) << test::readFile(path);
        zu::NativeThread([] { zu::logger::info("Request text:\n<invoke name=\"x\"/>"); }).join();
        zu::logger::info("");
    }
    EXPECT_EQ(zu::logger::filePath(), "");
    zu::logger::info("after the file is detached");

    const std::vector<std::string> lines = test::fileLines(path);
    ASSERT_EQ(lines.size(), 3u) << test::readFile(path);
    const std::regex form(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \[(\d+)\] INFO: (.*)\r)");
    std::smatch first, second, third;
    ASSERT_TRUE(std::regex_match(lines[0], first, form)) << lines[0];
    ASSERT_TRUE(std::regex_match(lines[1], second, form)) << lines[1];
    ASSERT_TRUE(std::regex_match(lines[2], third, form)) << lines[2];
    EXPECT_EQ(first[2], std::to_string(GetCurrentThreadId()));
    EXPECT_NE(second[2], first[2]);
    EXPECT_EQ(first[3], "Start of Main");
    EXPECT_EQ(second[3], R"(Request text:\n<invoke name="x"/>)");
    EXPECT_EQ(third[3], "<NULL>");
}

TEST(LogFile, ASecondCopyInTheSameSecondGetsItsOwnFile) {
    test::TempFolder folder;
    zu::LogFile first(test::u8string(folder.path()), at(9, 5, 0));
    zu::LogFile second(test::u8string(folder.path()), at(9, 5, 0));
    zu::LogFile third(test::u8string(folder.path()), at(9, 5, 0));
    EXPECT_EQ(first.path(), logIn(folder, "VelvinDesktopInstaller_20261216_090500.log"));
    EXPECT_EQ(second.path(), logIn(folder, "VelvinDesktopInstaller_20261216_090500_2.log"));
    EXPECT_EQ(third.path(), logIn(folder, "VelvinDesktopInstaller_20261216_090500_3.log"));
    // The attached file takes the lines; the others are left alone.
    EXPECT_EQ(zu::logger::filePath(), "");
    zu::logger::FileAttachment attached(third);
    zu::logger::info("third");
    third.flush();
    EXPECT_NE(test::readFile(third.path()).find("INFO: third"), std::string::npos);
    EXPECT_EQ(test::readFile(first.path()), "");
}

// Many threads at once: each one's lines are in the file once and in its order, and a line logged after
// they ended comes after all of theirs, whether the file is flushed or closed.
TEST(LogFile, ConcurrentWritersLoseNoLineAndKeepTheirOrder) {
    constexpr int kWriters = 8, kLines = 2000;
    for (const bool flushed : {true, false}) {
        SCOPED_TRACE(flushed ? "flushed" : "closed");
        test::TempFolder folder;
        std::string path;
        {
            zu::LogFile log(test::u8string(folder.path()), at(10, 0, 0));
            zu::logger::FileAttachment attached(log);
            path = log.path();
            zu::logger::info("first");
            test::logFromWriters(kWriters, kLines);
            zu::logger::info("after the writers");
            if (flushed) {
                log.flush();
                std::vector<std::string> messages = test::logFileMessages(path);
                ASSERT_EQ(messages.size(), kWriters * kLines + 2u);
                EXPECT_EQ(messages.back(), "after the writers");
            }
        }
        const std::vector<std::string> messages = test::logFileMessages(path);
        ASSERT_EQ(messages.size(), kWriters * kLines + 2u);
        EXPECT_EQ(messages.front(), "first");
        EXPECT_EQ(messages.back(), "after the writers");
        EXPECT_EQ(test::writerLinesProblem(messages, kWriters, kLines), "");
    }
}

// A warning or an error is in the file before the caller goes on, and so is every line before it.
TEST(LogFile, WarningsAndErrorsAreWrittenBeforeTheCallerGoesOn) {
    test::TempFolder folder;
    zu::LogFile log(test::u8string(folder.path()), at(11, 0, 0));
    zu::logger::FileAttachment attached(log);
    for (const std::string_view level : {zu::logger::WARN, zu::logger::ERROR_}) {
        const std::string before = "before the " + std::string(level);
        zu::logger::info(before);
        zu::logger::log(level, "what went wrong");
        const std::vector<std::string> messages = test::logFileMessages(log.path());
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2], before);
        EXPECT_EQ(messages.back(), "what went wrong");
        EXPECT_NE(test::readFile(log.path()).find(std::string(level) + ": what went wrong\r\n"), std::string::npos);
    }
}

TEST(LogFile, OnlyTheNewestTenOfItsOwnKindAreKept) {
    test::TempFolder folder;
    // Older sessions, out of order on disk, and names that only look alike.
    const std::vector<std::string> old = {
        "VelvinDesktopInstaller_20261215_235959.log",   "VelvinDesktopInstaller_20261101_120000.log",
        "VelvinDesktopInstaller_20261216_080000_2.log", "VelvinDesktopInstaller_20261216_080000_10.log",
        "VelvinDesktopInstaller_20261216_080000.log",   "VelvinDesktopInstaller_20250101_000000.log",
        "VelvinDesktopInstaller_20261210_101010.log",   "VelvinDesktopInstaller_20261211_101010.log",
        "VelvinDesktopInstaller_20261212_101010.log",   "VelvinDesktopInstaller_20261213_101010.log",
        "VelvinDesktopInstaller_20261214_101010.log",
    };
    // Near misses of the name pattern: no time stamp, a stamp that is too short, the right stamp
    // with another extension, and a different name altogether. They neither count towards the ten
    // nor get deleted.
    const std::vector<std::string> foreign = {"VelvinDesktopInstaller_notes.log", "VelvinDesktopInstaller_2026.log",
                                              "VelvinDesktopInstaller_20261216_090000.txt", "other.log"};
    for (const auto& name : old)
        test::writeFile(folder / name, "old\r\n");
    for (const auto& name : foreign)
        test::writeFile(folder / name, "keep\r\n");

    // Eleven old files and the new one make twelve, so two have to go: those stamped 20250101 and
    // 20261101. The new file counts towards the ten, which leaves room for nine old ones.
    zu::LogFile log(test::u8string(folder.path()), at(9, 0, 0));

    std::vector<std::string> expected = foreign;
    expected.push_back("VelvinDesktopInstaller_20261216_090000.log");
    for (const char* kept :
         {"VelvinDesktopInstaller_20261216_080000_10.log", "VelvinDesktopInstaller_20261216_080000_2.log",
          "VelvinDesktopInstaller_20261216_080000.log", "VelvinDesktopInstaller_20261215_235959.log",
          "VelvinDesktopInstaller_20261214_101010.log", "VelvinDesktopInstaller_20261213_101010.log",
          "VelvinDesktopInstaller_20261212_101010.log", "VelvinDesktopInstaller_20261211_101010.log",
          "VelvinDesktopInstaller_20261210_101010.log"})
        expected.push_back(kept);
    // The list was put together by kind, so it needs the same order that namesIn() gives.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected);
}

TEST(LogFile, AFolderThatCannotTakeTheFileRaises) {
    test::TempFolder folder;
    // The missing folder is not created on demand. The failed constructor must also leave nothing
    // attached, as the next check shows.
    EXPECT_THROW(zu::LogFile(folder / "missing", at(1, 2, 3)), zu::IOException);
    EXPECT_EQ(zu::logger::filePath(), "");
}

}  // namespace
