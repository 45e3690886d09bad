/*
 * Checks how configuration text becomes a tree. A table pairs input texts with the expected
 * test::dump picture to cover the line rules, while separate tests feed single lines to
 * parseSection and isComment or look at parent links, the shared path and value types. The calls
 * all use the one ConfigParser::shared() instance, so a parse must not leave anything behind that
 * affects the next.
 */
#include "zu/config/configparser.h"

#include <gtest/gtest.h>

#include <sstream>

#include "configdump.h"

using zu::config::Config;
using zu::config::ConfigParser;
using zu::config::ConfigText;

namespace {

// One row of the parse table. The name becomes part of the generated test's name, so it has to be
// unique and made of plain letters and digits; tree is written in the notation of test::dump.
struct ParseCase {
    const char* name;
    std::string text;
    std::string tree;
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ReadsTheExpectedTree) {
    const ParseCase& c = GetParam();
    auto root = ConfigParser::shared().parse(c.text);
    EXPECT_EQ(test::dump(*root), c.tree) << c.text;
    // parse() takes no path, so the root has none; parseText() is the call that attaches one.
    EXPECT_FALSE(root->getPath().has_value());
}

// A line splits at its first equals sign, so "a = b = c" gives the key a and the value "b = c". A
// header closes the open sections of its own level or deeper and nests below what is left: after
// [a], [[[b]]] lands in a despite the skipped level, and the following [[c]] closes b and also
// lands in a. With no section open, [[display]] goes straight below the root.
const ParseCase parseCases[] = {
    {"Empty", "", ""},
    {"OnlyCommentsAndBlanks", "# a\n\n   \n\t# b\r\n \f\v\n", ""},
    {"WrittenExample", "coredir = C:\\Program Files\\Example\n[appregistry]\n[[viewer]]\nexe = viewer.exe\n",
     "coredir=C:\\Program Files\\Example;appregistry{viewer{exe=viewer.exe;}}"},
    {"NothingAfterEquals", "k =\n", "k=;"},
    {"NothingBeforeEquals", "= v\n", "=v;"},
    {"SecondEqualsStaysInValue", "a = b = c\n", "a=b = c;"},
    {"BlanksAroundKeyAndValueDropped", " \t key \t =  \t in  side \t \n", "key=in  side;"},
    {"HashAfterTextIsPartOfValue", "k = v # remark\n", "k=v # remark;"},
    {"QuotesKept", "k = \"quoted\"\n", "k=\"quoted\";"},
    {"CrLfSameAsLf", "a = 1\r\n[s]\r\nb = 2\r\n", "a=1;s{b=2;}"},
    {"LastLineWithoutLf", "a = 1\nb = 2", "a=1;b=2;"},
    {"LineWithoutEqualsIsKeyWithEmptyValue", "lonely\n", "lonely=;"},
    {"RepeatedKeyKeepsLastValueAtFirstPlace", "a = 1\nb = 2\na = 3\n", "a=3;b=2;"},
    {"RepeatedHeaderReplacesSectionAtFirstPlace", "[s]\nx = 1\n[t]\n[s]\ny = 2\n", "s{y=2;}t{}"},
    {"KeysAreCaseSensitive", "K = 1\nk = 2\n", "K=1;k=2;"},
    {"NestingRule", "[a]\n[[x]]\n[b]\n[[y]]\n[[[z]]]\n", "a{x{}}b{y{z{}}}"},
    {"EntriesGoToLastHeader", "top = 1\n[a]\nk = 1\n[[x]]\nk = 2\n[b]\nk = 3\n", "top=1;a{k=1;x{k=2;}}b{k=3;}"},
    {"SpacedHeaders", "[[display]]\n", "display{}"},
    {"BytesTakenAsTheyAre", "\xEF\xBB\xBFk\xC3\xA9 = v\xE2\x9C\x93\n", "\xEF\xBB\xBFk\xC3\xA9=v\xE2\x9C\x93;"},
    {"LevelJumpNestsBelowLastSection", "[a]\n[[[b]]]\n[[c]]\n", "a{b{}c{}}"},
};

INSTANTIATE_TEST_SUITE_P(ConfigParser, ParseTable, testing::ValuesIn(parseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    std::string line;
    int level;
    std::string name;
};

TEST(ConfigParser, ParseSectionSplitsLevelAndName) {
    // The level is the number of bracket pairs, which may have spaces between them, so "[
    // [display] ]" is level 2. Spaces around the name are dropped but tabs are kept. A bracket can
    // be part of the name: "[]]" is level 1 with the name "]".
    const HeaderCase cases[] = {
        {"[a]", 1, "a"},
        {"[[display]]", 2, "display"},
        {"[ [display] ]", 2, "display"},
        {"[[ display ]]", 2, "display"},
        {"[two words]", 1, "two words"},
        {"[a]b]", 1, "a]b"},
        {"[a[b]", 1, "a[b"},
        {"[\tx\t]", 1, "\tx\t"},
        {"[]]", 1, "]"},
        {"[[[[[deep]]]]]", 5, "deep"},
    };
    for (const auto& c : cases) {
        auto header = ConfigParser::shared().parseSection(c.line);
        EXPECT_EQ(header.level, c.level) << c.line;
        EXPECT_EQ(header.name, c.name) << c.line;
    }
}

TEST(ConfigParser, MismatchedHeadersRaiseLevelMismatch) {
    // These lack a name, have unequal brackets, or carry text after the closing bracket. "[a]]" is
    // refused even though "[]]" is accepted above.
    const char* lines[] = {"[]", "[ ]", "[[]]", "[a]]", "[[a]", "[a] # remark", "[a", "[", "[[  "};
    for (const char* line : lines) {
        try {
            ConfigParser::shared().parseSection(line);
            ADD_FAILURE() << "no error for " << line;
        } catch (const zu::Exception& e) {
            EXPECT_STREQ(e.what(), "Level mismatch!") << line;
        }
    }
}

TEST(ConfigParser, HeaderWithCommentStopsTheRead) {
    try {
        // After a value, "# remark" would become part of the value; after a header it fails the
        // whole parse. The entry a = 1, already read by then, is not returned either.
        ConfigParser::shared().parse("a = 1\n[s] # remark\nb = 2\n");
        FAIL() << "no error";
    } catch (const zu::Exception& e) {
        EXPECT_STREQ(e.what(), "Level mismatch!");
    }
}

TEST(ConfigParser, IsCommentForBlankAndHashLines) {
    const auto& parser = ConfigParser::shared();
    EXPECT_TRUE(parser.isComment(""));
    // Carriage return, form feed and vertical tab count as blank too, which is what makes an empty
    // line in a CRLF file a blank line.
    EXPECT_TRUE(parser.isComment(" \t\r\f\v"));
    EXPECT_TRUE(parser.isComment("# remark"));
    EXPECT_TRUE(parser.isComment("   #indented"));
    EXPECT_FALSE(parser.isComment("k = #v"));
    EXPECT_FALSE(parser.isComment("[s]"));
}

TEST(ConfigParser, ReadSectionsReferToTheRootAndShareItsPath) {
    auto root = ConfigParser::shared().parseText("[a]\n[[b]]\nk = v\n", std::string("C:/x/file.cfg"));
    auto a = root->section("a");
    auto b = a->section("b");
    EXPECT_EQ(a->parent(), root);
    // parent() names the root, not the enclosing section: b sits inside a but still refers to
    // root.
    EXPECT_EQ(b->parent(), root);
    EXPECT_EQ(b->getPath(), std::optional<std::string>("C:/x/file.cfg"));
    EXPECT_EQ(root->parent(), nullptr);
}

TEST(ConfigParser, ValuesAreTextScalars) {
    auto root = ConfigParser::shared().parse("n = -5\nb = true\n");
    auto n = std::dynamic_pointer_cast<ConfigText>(root->lookup("n"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value(), "-5");
    // The parser does not infer types. The word true is stored as text, so it equals "true" and
    // raises when compared with a bool.
    EXPECT_TRUE(root->lookup("b")->equals("true"));
    EXPECT_THROW(root->lookup("b")->equals(true), zu::Exception);
}

TEST(ConfigParser, MissingFileIsAnIOException) {
    EXPECT_THROW(ConfigParser::shared().parseFile("no/such/folder/file.cfg"), zu::IOException);
}

}  // namespace
