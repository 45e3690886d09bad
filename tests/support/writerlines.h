#pragma once
// Lines logged by several threads at once, and the check that a log file holds each of them once and in
// the order its thread logged them.
//   test::logFromWriters(8, 1000);                        // "writer W line I", W < 8, I < 1000
//   EXPECT_EQ(test::writerLinesProblem(messages, 8, 1000), "");
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/nativethread.h"
#include "support/testfiles.h"

namespace test {

inline std::string writerLine(int writer, int line) {
    return "writer " + std::to_string(writer) + " line " + std::to_string(line);
}

// Starts `writers` threads that log `lines` lines each, all at once, and waits for them.
inline void logFromWriters(int writers, int lines) {
    std::vector<zu::NativeThread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([w, lines] {
            for (int i = 0; i < lines; ++i)
                zu::logger::info(writerLine(w, i));
        });
    for (zu::NativeThread& thread : threads)
        thread.join();
}

// Empty when `messages` holds every writer's lines once each, in the order each writer logged them;
// else what is wrong. Messages that are no writer's lines are not looked at.
inline std::string writerLinesProblem(const std::vector<std::string>& messages, int writers, int lines) {
    std::vector<int> next(static_cast<size_t>(writers), 0);
    for (const std::string& message : messages) {
        int w = 0, i = 0;
        char rest = 0;
        if (std::sscanf(message.c_str(), "writer %d line %d%c", &w, &i, &rest) != 2 || w < 0 || w >= writers) continue;
        if (i != next[static_cast<size_t>(w)])
            return "writer " + std::to_string(w) + ": line " + std::to_string(i) + " where line " +
                   std::to_string(next[static_cast<size_t>(w)]) + " was due";
        ++next[static_cast<size_t>(w)];
    }
    for (int w = 0; w < writers; ++w)
        if (next[static_cast<size_t>(w)] != lines)
            return "writer " + std::to_string(w) + ": " + std::to_string(next[static_cast<size_t>(w)]) + " of " +
                   std::to_string(lines) + " lines";
    return "";
}

// The messages of a log file's lines ("<time> [<thread>] LEVEL: message"); a line of another form is
// given as "malformed: " and the line.
inline std::vector<std::string> logFileMessages(const std::string& path) {
    static const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] [A-Z]+: (.*)\r)");
    std::vector<std::string> messages;
    for (const std::string& line : fileLines(path)) {
        std::smatch m;
        messages.push_back(std::regex_match(line, m, form) ? m[1].str() : "malformed: " + line);
    }
    return messages;
}

}  // namespace test
