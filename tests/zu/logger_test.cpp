#include "zu/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    zu::logger::info("broken {0", 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO: Exception caught: bad {path}\n", "INFO: broken {0\n"}));
}

}  // namespace
