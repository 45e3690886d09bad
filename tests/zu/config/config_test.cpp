/*
 * Exercises the in-memory configuration tree, whose sections keep named text, bool, integer and
 * section nodes in order. Trees are built by assign and setByPath or by parsing a short text, then
 * checked through typed reads, key order or the one-line picture from test::dump. Error cases go
 * through messageOf or EXPECT_THROW, and where messageOf is used the exact wording counts, so
 * rewording a message in the library breaks the test.
 */
#include "zu/config/config.h"

#include <gtest/gtest.h>

#include "configdump.h"
#include "zu/config/configparser.h"

using namespace zu::config;

namespace {

// Turns a raised zu::Exception into its text, copied out before the exception object dies. An
// action that raises nothing yields "<no error>", which then shows up as an ordinary string
// mismatch. Exceptions of other types pass through and fail the calling test.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const zu::Exception& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(Config, AssignKeepsFirstPositionAndReplacesInPlace) {
    auto root = std::make_shared<Config>();
    root->assign("b", "1");
    root->assign("a", true);
    root->assign("c", int32_t{-7});
    // Replacing b changes its type from text to section, yet it stays ahead of a and c. An
    // implementation that removed and appended would give the order a, c, b.
    root->assign("b", std::make_shared<Config>());
    EXPECT_EQ(test::dump(*root), "b{}a=?true;c=#-7;");
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(Config, OptionalLookupsAreEmptyForAMissingKeyAndStillRaiseForAnotherType) {
    auto root = ConfigParser::shared().parse("t = 1\n[s]\nu = 2\n");
    EXPECT_EQ(root->optionalText("t"), std::optional<std::string>("1"));
    EXPECT_EQ(root->optionalText("missing"), std::nullopt);
    EXPECT_EQ(root->optionalSection("missing"), nullptr);
    // Comparing shared pointers compares addresses, so both lookups have to hand out the stored
    // node itself and not a copy.
    EXPECT_EQ(root->optionalSection("s"), root->section("s"));
    // Only absence is optional. The key s exists but holds a section, so the call raises instead
    // of answering nullopt.
    EXPECT_EQ(messageOf([&] { root->optionalText("s"); }), "Not a text value: s");
    EXPECT_EQ(messageOf([&] { root->optionalSection("t"); }), "Not a section: t");
    EXPECT_THROW(root->text("missing"), KeyNotFoundException);
}

TEST(Config, EmptyKeyIsValidAndKeysAreCaseSensitive) {
    Config root;
    root.assign("", "empty");
    root.assign("Key", "upper");
    root.assign("key", "lower");
    EXPECT_EQ(root.text(""), "empty");
    EXPECT_EQ(root.text("Key"), "upper");
    EXPECT_EQ(root.text("key"), "lower");
}

TEST(Config, LookupOfAbsentKeyRaises) {
    Config root;
    root.assign("present", "x");
    // The key differs from the stored one only in its first letter's case, so this also shows that
    // lookup does not fold case. find, below, reports absence as null where lookup raises.
    EXPECT_THROW(root.lookup("Present"), KeyNotFoundException);
    EXPECT_EQ(root.find("absent"), nullptr);
    EXPECT_TRUE(root.contains("present"));
    EXPECT_EQ(messageOf([&] { root.lookup("absent"); }), "No such key: absent");
}

TEST(Config, TypedReadsRaiseOnTheWrongType) {
    Config root;
    root.assign("t", "text");
    root.assign("s", std::make_shared<Config>());
    root.assign("n", int32_t{3});
    EXPECT_EQ(messageOf([&] { root.section("t"); }), "Not a section: t");
    EXPECT_EQ(messageOf([&] { root.text("s"); }), "Not a text value: s");
    // Reading does not convert: the integer 3 is refused as text instead of coming back as "3".
    EXPECT_EQ(messageOf([&] { root.text("n"); }), "Not a text value: n");
}

TEST(Config, ForEachVisitsInOrderAndStopsOnNonzero) {
    Config root;
    // The keys are deliberately not in sorted order, so a container that sorts them would give
    // "amz" and fail the check for "zam".
    for (const char* k : {"z", "a", "m"})
        root.assign(k, k);
    std::string seen;
    EXPECT_EQ(root.forEach([&](const std::string& k, const auto&) {
        seen += k;
        return 0;
    }),
              0);
    EXPECT_EQ(seen, "zam");
    seen.clear();
    // A nonzero return ends the walk and becomes the result of forEach. The callback gives 0 for z
    // and 42 for a, so m is not visited and 42 comes out.
    EXPECT_EQ(root.forEach([&](const std::string& k, const auto&) {
        seen += k;
        return k == "a" ? 42 : 0;
    }),
              42);
    EXPECT_EQ(seen, "za");
}

TEST(Config, EqualsOnASectionIsInvalid) {
    Config root;
    // A section raises for each argument type tried here; it does not answer false.
    EXPECT_EQ(messageOf([&] { root.equals(true); }), "Invalid comparison!");
    EXPECT_EQ(messageOf([&] { root.equals("x"); }), "Invalid comparison!");
    EXPECT_EQ(messageOf([&] { root.equals(int32_t{1}); }), "Invalid comparison!");
}

TEST(ConfigScalar, EqualsOnlyWithItsOwnType) {
    ConfigText text("Abc");
    ConfigBool flag(true);
    ConfigInt number(-5);
    EXPECT_TRUE(text.equals("Abc"));
    EXPECT_FALSE(text.equals("abc"));
    EXPECT_TRUE(flag.equals(true));
    EXPECT_FALSE(flag.equals(false));
    EXPECT_TRUE(number.equals(-5));
    EXPECT_FALSE(number.equals(5));
    EXPECT_EQ(messageOf([&] { text.equals(true); }), "Invalid comparison!");
    EXPECT_EQ(messageOf([&] { text.equals(1); }), "Invalid comparison!");
    EXPECT_EQ(messageOf([&] { flag.equals("true"); }), "Invalid comparison!");
    EXPECT_EQ(messageOf([&] { flag.equals(1); }), "Invalid comparison!");
    // "-5" and the integer -5 print alike, but the types differ, so this raises. Callers meet the
    // reverse case after reading a file, because the parser stores numbers as text.
    EXPECT_EQ(messageOf([&] { number.equals("-5"); }), "Invalid comparison!");
    EXPECT_EQ(messageOf([&] { number.equals(false); }), "Invalid comparison!");
}

TEST(ConfigScalar, LookupIsInvalid) {
    ConfigText text("x");
    EXPECT_EQ(messageOf([&] { text.lookup("x"); }), "Invalid operation!");
    // The scalar refuses the operation itself, whatever the key: even an empty one does not stand
    // for the node's own value.
    EXPECT_EQ(messageOf([&] { ConfigInt(1).lookup(""); }), "Invalid operation!");
}

TEST(Config, PathLivesAtTheRoot) {
    auto root = std::make_shared<Config>(std::string("a.cfg"));
    // newChild links the new section to the root but does not insert it. It becomes part of the
    // tree only once it is assigned under a key.
    auto child = root->newChild();
    EXPECT_EQ(child->parent(), root);
    EXPECT_EQ(child->getPath(), std::optional<std::string>("a.cfg"));
    // Setting the path on a child writes it at the root, so root and child both read b.cfg
    // afterwards.
    child->setPath(std::string("b.cfg"));
    EXPECT_EQ(root->getPath(), std::optional<std::string>("b.cfg"));
    EXPECT_EQ(child->getPath(), std::optional<std::string>("b.cfg"));
    EXPECT_TRUE(child->keys().empty());
    EXPECT_TRUE(root->keys().empty()) << "newChild stores nothing";
}

TEST(Config, SectionOutlivingItsRootKeepsItsPath) {
    std::shared_ptr<Config> child;
    {
        // The root's only owner is this block. The null parent() afterwards shows that a child
        // does not keep its root alive, while the path must remain readable without it.
        auto root = std::make_shared<Config>(std::string("gone.cfg"));
        child = root->newChild();
    }
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->getPath(), std::optional<std::string>("gone.cfg"));
}

TEST(Config, NullNodeIsRefused) {
    Config root;
    // The refusal has to come before the key is entered, otherwise a failed assign would leave k
    // behind.
    EXPECT_THROW(root.assign("k", std::shared_ptr<ConfigBase>()), zu::IllegalArgumentException);
    EXPECT_TRUE(root.keys().empty());
}

TEST(SetByPath, BuildsNestedSections) {
    auto root = std::make_shared<Config>();
    // The last two parts are key and value; the parts before them name sections, which are created
    // as needed. Here a, b and c are nested and k = v goes into c.
    setByPath(*root, {"a", "b", "c", "k", "v"});
    EXPECT_EQ(test::dump(*root), "a{b{c{k=v;}}}");
    auto c = root->section("a")->section("b")->section("c");
    EXPECT_EQ(c->text("k"), "v");
}

TEST(SetByPath, TwoPartsAssignAText) {
    Config root;
    setByPath(root, {"k", "v"});
    setByPath(root, {"k", "w"});
    EXPECT_EQ(test::dump(root), "k=w;");
}

TEST(SetByPath, ExistingSectionsKeepTheirPlaceAndContents) {
    auto root = ConfigParser::shared().parse("[search]\n[[MSN]]\nx = 1\n[other]\n");
    // The walk reuses search and MSN and creates only searchcohort, so x = 1 and the section other
    // survive. The final "7" is stored as text.
    setByPath(*root, {"search", "MSN", "searchcohort", "origin", "7"});
    EXPECT_EQ(test::dump(*root), "search{MSN{x=1;searchcohort{origin=7;}}}other{}");
}

TEST(SetByPath, FewerThanTwoPartsRaise) {
    Config root;
    EXPECT_EQ(messageOf([&] { setByPath(root, {}); }), "Sections must be more than two in length");
    EXPECT_EQ(messageOf([&] { setByPath(root, {"k"}); }), "Sections must be more than two in length");
    EXPECT_TRUE(root.keys().empty());
}

TEST(SetByPath, ScalarInTheWayLeavesTreeUnchanged) {
    auto root = ConfigParser::shared().parse("[a]\nb = scalar\n");
    // The walk enters a, then finds text under b and raises before creating c. The message names
    // the blocking part alone, not the whole path.
    EXPECT_EQ(messageOf([&] { setByPath(*root, {"a", "b", "c", "k", "v"}); }), "Not a section: b");
    EXPECT_EQ(test::dump(*root), "a{b=scalar;}");
}

}  // namespace
