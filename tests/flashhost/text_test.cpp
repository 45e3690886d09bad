// The host library's text and list, against the standard library doing the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "list.h"
#include "text.h"

using flashhost::List;
using flashhost::Text;

namespace {

// Builds the string from pointer and length, so the comparisons below also cover null bytes, which
// a plain C string would cut off.
std::string str(const Text& t) { return std::string(t.data(), t.size()); }

// The values include both ends of the 64-bit range. The minimum is the delicate one: its magnitude
// does not fit in int64_t, so negating it before taking digits would overflow.
TEST(Text, NumbersAsToString) {
    const int64_t values[] = {0,
                              7,
                              -7,
                              10,
                              1000000007,
                              std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int32_t>::min()};
    for (int64_t v : values) {
        Text t("n=");
        t.appendNumber(v);
        EXPECT_EQ(str(t), "n=" + std::to_string(v));
    }
}

TEST(Text, SearchesAsString) {
    // The explicit length keeps the null in the middle, the "y" after it and the literal's own
    // closing null. Without it the string would end at "x" and no search would cross a null byte.
    const std::string sample("call <invoke name=\"a b\">\t x\0y", 30);
    Text t(sample.data(), sample.size());
    ASSERT_EQ(t.size(), sample.size());
    // The start runs one past the end on purpose: an empty needle is found at size() itself, but
    // at size() + 1 the answer is npos.
    for (size_t from = 0; from <= sample.size() + 1; ++from) {
        EXPECT_EQ(t.find('"', from), sample.find('"', from)) << from;
        EXPECT_EQ(t.find("name", from), sample.find("name", from)) << from;
        EXPECT_EQ(t.find("", from), sample.find("", from)) << from;
        EXPECT_EQ(t.findFirstOf(" \t", from), sample.find_first_of(" \t", from)) << from;
        EXPECT_EQ(t.findFirstNotOf(" \t", from), sample.find_first_not_of(" \t", from)) << from;
        // The two differ past the end: substr throws there while part gives an empty text, so the
        // reference is only asked for starts up to size().
        EXPECT_EQ(str(t.part(from, 4)), from <= sample.size() ? sample.substr(from, 4) : "") << from;
    }
    EXPECT_EQ(t.findLastOf("/\\"), sample.find_last_of("/\\"));
    Text path("C:\\a/b\\movie.txt");
    EXPECT_EQ(path.findLastOf("/\\"), std::string(path.c_str()).find_last_of("/\\"));
}

// Follows one text through its life: growth by many small appends, appending itself, copy, move,
// cutting at the front, and shrinking and growing again. The string built alongside holds the
// expected bytes.
TEST(Text, GrowsCopiesAndMoves) {
    std::string expected;
    Text t;
    EXPECT_STREQ(t.c_str(), "");
    for (int i = 0; i < 500; ++i) {
        t.append("line ").appendNumber(i).push('\n');
        expected += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(str(t), expected);
    EXPECT_EQ(t.c_str()[t.size()], '\0');
    t.append(t);  // its own bytes, while the block grows
    expected += expected;
    EXPECT_EQ(str(t), expected);

    Text copy = t;
    Text moved = std::move(t);
    EXPECT_TRUE(copy == moved);
    // A moved-from text has to be empty, not merely valid, while the copy made earlier keeps its
    // own bytes.
    EXPECT_TRUE(t.empty());
    moved.erasePrefix(5);
    EXPECT_EQ(str(moved), expected.substr(5));
    moved.resize(3);
    EXPECT_EQ(str(moved), expected.substr(5, 3));
    // Growing back from 3 to 6 must fill with null bytes; the characters cut off by the earlier
    // resize may not reappear.
    moved.resize(6);
    EXPECT_EQ(str(moved), expected.substr(5, 3) + std::string(3, '\0'));
    Text empty;
    copy = empty;
    EXPECT_STREQ(copy.c_str(), "");
    EXPECT_TRUE(Text(nullptr).empty());
    EXPECT_TRUE(flashhost::join("a", Text("b"), "c") == "abc");
}

TEST(List, KeepsItsItemsThroughGrowthAndRemoval) {
    List<Text> list;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        Text item("item ");
        item.appendNumber(i);
        list.push(std::move(item));
        expected.push_back("item " + std::to_string(i));
    }
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(str(list[i]), expected[i]);
    // Removal fills the gap with the last item instead of shifting the rest: item 99 moves to
    // index 10 and the size drops to 99. The vector is changed in the same way.
    list.removeUnordered(10);
    expected[10] = expected.back();
    expected.pop_back();
    // Here the removed item is itself the last one, so nothing has to move into its place, and 98
    // items remain.
    list.removeUnordered(list.size() - 1);
    expected.pop_back();
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(str(list[i]), expected[i]);
    List<Text> moved = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(moved.size(), expected.size());
}

}  // namespace
