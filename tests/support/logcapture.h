/*
 * Puts a static sink into the logger and keeps each line in static storage under a mutex, so lines
 * may come from several threads. Since that storage is shared, captures must not overlap.
 */
#pragma once
// Collects the logger's lines for the life of the object (tests run one at a time).
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/sync.h"

namespace test {

class LogCapture {
public:
    LogCapture() {
        std::lock_guard lock(mutex());
        // Emptied before the sink is set, so lines from an earlier capture do not show up here.
        store().clear();
        zu::logger::setSink(&LogCapture::sink);
    }
    ~LogCapture() { zu::logger::setSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex());
        return store();
    }
    bool contains(const std::string& line) const {
        // Searches a copy, so the lock is not held meanwhile; only a whole line matches.
        for (const auto& l : lines())
            if (l == line) return true;
        return false;
    }

private:
    static void sink(const std::string& line) {
        std::lock_guard lock(mutex());
        store().push_back(line);
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> s;
        return s;
    }
    static zu::Mutex& mutex() {
        static zu::Mutex m;
        return m;
    }
};

}  // namespace test
