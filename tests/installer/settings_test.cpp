/*
 * Checks how settings text is cut into lines and read as an address, a size and a title, and how
 * the movie's place under a data folder is built. The built-in text is the full sample, and short
 * hand-written texts cover the edges.
 */
#include "installer/settings.h"

#include <gtest/gtest.h>

#include "base/exception.h"

namespace {

TEST(Settings, BuiltInTextHasFourLinesAndATrailingEmptyOne) {
    auto lines = installer::splitSettingsLines(installer::defaultSettings);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "") << "the final CR LF gives an empty fifth line, not a setting";
    installer::BootstrapSettings s = installer::parseSettings(installer::defaultSettings);
    EXPECT_TRUE(s.movieUrl.ends_with("/apps/installer/velvin/static/VelvinDesktopInstaller2.swf")) << s.movieUrl;
    EXPECT_EQ(s.width, 520);
    EXPECT_EQ(s.height, 420);
    EXPECT_EQ(s.title, "Velvin Desktop Installer");
    EXPECT_EQ(installer::statusCaption(s.title), "Initializing Velvin Desktop Installer ...");
}

// Only a line feed ends a line, and one carriage return before it goes with it: "a\r\r\nb" keeps
// the other. Empty text still gives one empty line.
TEST(Settings, SplitRules) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b", ""}},
        {"a\r\r\nb", {"a\r", "b"}},
        {"a\rb\r\n", {"a\rb", ""}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(installer::splitSettingsLines(c.text), c.lines) << c.text;
}

TEST(Settings, BadSizesAndShortTextsAreRejected) {
    EXPECT_THROW(installer::parseSettings("u\r\n52x\r\n420\r\nt\r\n"), zu::Exception);
    EXPECT_THROW(installer::parseSettings("u\r\n\r\n420\r\nt\r\n"), zu::Exception);
    EXPECT_THROW(installer::parseSettings("u\r\n99999999999\r\n420\r\nt\r\n"), zu::Exception);
    EXPECT_THROW(installer::parseSettings("u\r\n520\r\n420"), zu::Exception);
    // Four lines are enough without a final line break, while three are refused above. A negative
    // or zero size still parses.
    EXPECT_EQ(installer::parseSettings("u\r\n-5\r\n0\r\nt").width, -5);
}

TEST(Settings, MovieLocation) {
    EXPECT_EQ(installer::moviePath("C:/ProgramData/zev"), "C:/ProgramData/zev/static/installerui.swf");
    EXPECT_EQ(installer::movieFolder("C:/ProgramData/zev"), "C:/ProgramData/zev/static");
}

}  // namespace
