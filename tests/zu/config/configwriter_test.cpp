/*
 * Checks turning a tree back into text, both with serialize() and with save(), which writes to the
 * path held by the tree. A name or value that would parse back as something else is refused before
 * the target file changes. Scalar types are not preserved, since numbers and flags return as text.
 * The file tests also count the folder's entries to notice leftover temporary files.
 */
#include "zu/config/configwriter.h"

#include <gtest/gtest.h>

#include "configdump.h"
#include "support/testfiles.h"
#include "zu/config/configparser.h"

using namespace zu::config;

namespace {

const ConfigParser& parser() { return ConfigParser::shared(); }

class ConfigSave : public testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so no test sees another's
    // files. The non-ASCII label makes each save here cope with such a path.
    test::TempFolder folder{test::kNonAsciiLabel};
};

TEST_F(ConfigSave, ReadChangeNothingSaveGivesNormalisedForm) {
    std::string path = folder.file("in.cfg");
    test::writeFile(path,
                    "# comment\r\n\r\n  coredir\t=   C:\\Program Files\\Example  \r\n"
                    "[ appregistry ]\r\n   [[ viewer ]]\r\n exe=viewer.exe\r\n# end");
    auto root = parser().parseFile(path);
    EXPECT_EQ(root->getPath(), std::optional<std::string>(path));
    // Saving an unchanged tree still rewrites the file: comments, blank lines and indentation go,
    // line ends become LF, and a final line end is added.
    root->save();
    EXPECT_EQ(test::readFile(path),
              "coredir = C:\\Program Files\\Example\n[appregistry]\n[[viewer]]\nexe = viewer.exe\n");
    EXPECT_EQ(folder.names().size(), 1u) << "no temporary file is left behind";
}

TEST_F(ConfigSave, ScalarsOfEveryTypeAreWrittenAsText) {
    auto root = std::make_shared<Config>(folder.file("types.cfg"));
    root->assign("yes", true);
    root->assign("no", false);
    root->assign("minus", int32_t{-5});
    // The smallest 32-bit value has no positive counterpart, so a writer that negated the number
    // before printing its digits would overflow here.
    root->assign("min", INT32_MIN);
    root->assign("text", "a = b # c");
    root->save();
    EXPECT_EQ(test::readFile(folder.file("types.cfg")),
              "yes = true\nno = false\nminus = -5\nmin = -2147483648\ntext = a = b # c\n");
    auto back = parser().parseFile(folder.file("types.cfg"));
    // The file holds only the characters -5, so after reading back the value is text and comparing
    // it with an integer raises.
    EXPECT_THROW(back->lookup("minus")->equals(-5), zu::Exception);
    EXPECT_TRUE(back->lookup("minus")->equals("-5"));
    EXPECT_TRUE(back->lookup("yes")->equals("true"));
}

TEST_F(ConfigSave, EntriesAreWrittenInInsertionOrder) {
    auto root = std::make_shared<Config>(folder.file("order.cfg"));
    auto section = root->newChild();
    root->assign("s", section);
    // The section was assigned while still empty. This entry reaches the file, so the root holds
    // the same node and not a copy.
    section->assign("inner", "1");
    root->assign("late", "2");  // after the section's block: reads back inside it
    root->save();
    EXPECT_EQ(test::readFile(folder.file("order.cfg")), "[s]\ninner = 1\nlate = 2\n");
    // Headers have no closing mark, so late, written after [s], is read back into s. The tree in
    // memory was s{inner=1;}late=2; and differs from this one.
    EXPECT_EQ(test::dump(*parser().parseFile(folder.file("order.cfg"))), "s{inner=1;late=2;}");
}

TEST_F(ConfigSave, SetByPathOnEmptyRoot) {
    auto root = std::make_shared<Config>(folder.file("set.cfg"));
    setByPath(*root, {"a", "b", "c", "k", "v"});
    root->save();
    EXPECT_EQ(test::readFile(folder.file("set.cfg")), "[a]\n[[b]]\n[[[c]]]\nk = v\n");
}

TEST_F(ConfigSave, EmptyTreeWritesEmptyFile) {
    test::writeFile(folder.file("old.cfg"), "old = content\n");
    auto root = std::make_shared<Config>(folder.file("old.cfg"));
    root->save();
    EXPECT_EQ(test::readFile(folder.file("old.cfg")), "");
}

TEST_F(ConfigSave, WithoutPathNothingIsWritten) {
    Config root;
    root.assign("k", "v");
    try {
        root.save();
        FAIL() << "no error";
    } catch (const zu::Exception& e) {
        EXPECT_STREQ(e.what(), "You must first set a file path");
    }
}

TEST_F(ConfigSave, MissingFolderIsAnIOExceptionAndCreatesNothing) {
    // save() does not create missing parent folders, and the empty listing shows that no temporary
    // file stays behind either.
    auto root = std::make_shared<Config>(folder.file("missing/sub.cfg"));
    root->assign("k", "v");
    EXPECT_THROW(root->save(), zu::IOException);
    EXPECT_TRUE(folder.names().empty());
}

// One refused input: build adds a single unwritable entry to an otherwise valid tree, and what
// labels the row in failure output.
struct Refused {
    const char* what;
    std::function<void(Config&)> build;
};

// Each of these would come back from the file as something else, so the writer refuses it and the
// file keeps its old content.
TEST_F(ConfigSave, RefusesWhatWouldNotReadBack) {
    // Both helpers return closures that outlive the helper's parameters, so the strings are
    // captured by value.
    auto text = [](std::string key, std::string value) { return [=](Config& c) { c.assign(key, value); }; };
    auto section = [](std::string name) { return [=](Config& c) { c.assign(name, c.newChild()); }; };
    // Each entry would change meaning when read. The key "a=b" would be written as "a=b = v" and
    // split into a and "b = v"; "#a" would turn into a comment; the value "v\n[evil]" would open a
    // section; the name "x]" would give the unbalanced header "[x]]".
    const Refused cases[] = {
        {"key with LF", text("a\nb", "v")},
        {"key with CR", text("a\rb", "v")},
        {"key with =", text("a=b", "v")},
        {"key starting with [", text("[a", "v")},
        {"key starting with #", text("#a", "v")},
        {"key with leading space", text(" a", "v")},
        {"key with trailing tab", text("a\t", "v")},
        {"key with trailing form feed", text("a\f", "v")},
        {"value with LF", text("k", "v\n[evil]")},
        {"value with CR", text("k", "v\rx")},
        {"value with leading space", text("k", " v")},
        {"value with trailing vertical tab", text("k", "v\v")},
        {"empty section name", section("")},
        {"section name starting with [", section("[x")},
        {"section name starting with space", section(" x")},
        {"section name ending with ]", section("x]")},
        {"section name ending with space", section("x ")},
        {"section name with LF", section("a\nb")},
        {"nested bad key",
         [](Config& c) {
             // The bad key sits one level down and behind a valid one, so checking the root's own
             // entries is not enough.
             auto s = c.newChild();
             s->assign("ok", "1");
             s->assign("bad\n", "2");
             c.assign("s", s);
         }},
    };
    const std::string path = folder.file("keep.cfg");
    for (const auto& c : cases) {
        test::writeFile(path, "old = content\n");
        auto root = parser().parseFile(path);
        // A valid entry comes before the bad one. A writer that sent output to the file while
        // still checking would already have replaced the old content.
        root->assign("first", "fine");
        c.build(*root);
        EXPECT_THROW(root->save(), zu::IllegalArgumentException) << c.what;
        EXPECT_EQ(test::readFile(path), "old = content\n") << c.what;
        EXPECT_EQ(folder.names().size(), 1u) << c.what;
    }
}

TEST(ConfigWriter, RefusalNamesTheKey) {
    Config root;
    root.assign("a=b", "v");
    try {
        serialize(root);
        FAIL() << "no error";
    } catch (const zu::IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Cannot write the key a=b: it would not read back");
    }
}

// The edges that do read back are written.
TEST(ConfigWriter, AcceptedEdgesReadBackAsWritten) {
    auto root = std::make_shared<Config>();
    root->assign("", "empty key");
    root->assign("empty value", "");
    root->assign("in#side", "x # y = z");
    root->assign("k]", "[v]");
    root->assign("inner  space", "a \t b");
    root->assign("\xC3\xBC", "\xE2\x9C\x93");
    // "]" is written as "[]]", which reads back as level 1 with the name "]". Tabs around a
    // section name survive because headers drop only spaces, whereas a key ending in a tab is
    // refused. The sections are added after the plain entries, which would otherwise be read back
    // into a section.
    for (const char* name : {"]", "a]b", "#s", "a[", "x=y", "\tt\t", "two words"}) {
        auto s = root->newChild();
        // Each value contains its section's name, so contents that end up under the wrong header
        // change the picture.
        s->assign("k", std::string("in ") + name + " end");
        root->assign(name, s);
    }
    std::string text = serialize(*root);
    EXPECT_EQ(test::dump(*parser().parse(text)), test::dump(*root)) << text;
}

TEST(ConfigWriter, DeepNestingWritesLevelBrackets) {
    Config root;
    setByPath(root, {"1", "2", "3", "4", "k", "v"});
    // A section directly below the root has one bracket pair and each further level adds one, so
    // the fourth has four.
    EXPECT_EQ(serialize(root), "[1]\n[[2]]\n[[[3]]]\n[[[[4]]]]\nk = v\n");
}

}  // namespace
