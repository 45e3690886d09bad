/*
 * Checks how text arriving in pieces is cut into lines, and how blanks are trimmed from both ends
 * of a text. The split helper feeds the chunks in order and then calls finish, which hands over
 * whatever follows the last line feed, even if that is empty.
 */
#include "zu/install/linesplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines split(const std::vector<std::string>& chunks) {
    Lines lines;
    zu::install::LineSplitter splitter([&lines](const std::string& line) { lines.push_back(line); });
    for (const std::string& chunk : chunks)
        splitter.feed(chunk);
    splitter.finish();
    return lines;
}

TEST(LineSplitter, LinesEndAtLineFeedWithTheCarriageReturnBeforeItDropped) {
    struct Case {
        std::vector<std::string> chunks;
        Lines lines;
    } cases[] = {
        {{"a\r\nb\r\n"}, {"a", "b", ""}},
        {{"a\nb"}, {"a", "b"}},
        {{""}, {""}},
        {{}, {""}},
        {{"\n"}, {"", ""}},
        {{"a\r\r\n"}, {"a\r", ""}},
        {{"tail\r"}, {"tail\r"}},
        {{"x\ry\n"}, {"x\ry", ""}},
        {{"10%\tdone\n"}, {"10%\tdone", ""}},
    };
    // Just one carriage return is dropped, and only directly before a line feed: "a\r\r\n" gives
    // "a\r" and then the empty rest.
    for (const Case& c : cases)
        EXPECT_EQ(split(c.chunks), c.lines);
}

TEST(LineSplitter, ChunkBoundariesAnywhereGiveTheSameLines) {
    const std::string text = "first line\r\nsecond\n\r\nthird\r\nlast";
    const Lines expected{"first line", "second", "", "third", "last"};
    // Size 1 separates every "\r\n" pair, and the full length gives a single chunk.
    for (size_t size = 1; size <= text.size(); ++size) {
        std::vector<std::string> chunks;
        for (size_t at = 0; at < text.size(); at += size)
            chunks.push_back(text.substr(at, size));
        EXPECT_EQ(split(chunks), expected) << "chunk size " << size;
    }
}

TEST(TrimBlanks, RemovesTheSixBlankKindsAtBothEnds) {
    using zu::install::trimBlanks;
    // The line break between the words stays, because trimming works on the ends only.
    EXPECT_EQ(trimBlanks(" \t\r\n\f\vfirst\r\nsecond\r\n\r\n"), "first\r\nsecond");
    EXPECT_EQ(trimBlanks("\r\n\r\n  \r\n"), "");
    EXPECT_EQ(trimBlanks(""), "");
    EXPECT_EQ(trimBlanks("x"), "x");
}

}  // namespace
