/*
 * Checks the expansion of %(name)s references from a variable map, with %% standing for one
 * percent sign. Malformed text raises zu::Exception with an empty message. A missing name expands
 * to nothing or raises KeyNotFoundException, depending on the last argument.
 */
#include "zu/config/substitute.h"

#include <gtest/gtest.h>

#include <optional>

#include "zu/config/configbase.h"

using zu::config::substitute;
using zu::config::Vars;

namespace {

struct Case {
    std::string text;
    std::optional<std::string> result;  // nullopt: malformed, an error with an empty message
};

// Besides ordinary names, the map has one containing a bracket, an empty one, and a value that
// itself looks like a reference.
const Vars vars{{"coredir", "C:\\Core"}, {"a", "1"}, {"odd(name", "2"}, {"", "empty"}, {"pct", "%(a)s"}};

TEST(Substitute, ExpandsReferencesIgnoringMissing) {
    // A name runs to the first closing bracket, so "%(odd(name)s" looks up "odd(name". In "%%(a)s"
    // the two percent signs are consumed together, leaving "(a)s" as plain text. The closing
    // letter is a lowercase s only, so "%(a)S" is malformed.
    const Case cases[] = {
        {"%(coredir)s\\core.dll", "C:\\Core\\core.dll"},
        {"100%%", "100%"},
        {"%(other)s!", "!"},
        {"%(coredir)x", std::nullopt},
        {"%(coredir", std::nullopt},
        {"", ""},
        {"plain text", "plain text"},
        {"%(a)s%(a)s-%(coredir)s", "11-C:\\Core"},
        {"%(odd(name)s", "2"},
        {"%()s", "empty"},
        {"%(pct)s", "%(a)s"},  // values are not expanded again
        {"%%(a)s", "%(a)s"},
        {"%", std::nullopt},
        {"abc%", std::nullopt},
        {"%d", std::nullopt},
        {"%(a)", std::nullopt},
        {"%(a)S", std::nullopt},
        {"\xC3\xA9%(a)s\xC3\xA9",
         "\xC3\xA9"
         "1"
         "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        if (c.result) {
            EXPECT_EQ(substitute(c.text, vars, true), *c.result) << c.text;
        } else {
            try {
                substitute(c.text, vars, true);
                ADD_FAILURE() << "no error for " << c.text;
            } catch (const zu::Exception& e) {
                EXPECT_STREQ(e.what(), "") << c.text;
            }
        }
    }
}

TEST(Substitute, MissingNameIsAnErrorUnlessIgnored) {
    EXPECT_EQ(substitute("%(a)s", vars, false), "1");
    try {
        substitute("x%(other)s", vars, false);
        FAIL() << "no error";
    } catch (const zu::config::KeyNotFoundException& e) {
        // The exception carries the bare name, without the reference marks or the x before it.
        EXPECT_EQ(e.key(), "other");
    }
}

}  // namespace
