/*
 * Holds external::argument to two promises: an index inside the list yields a reference to the
 * caller's own element, and an index at or past the end throws zu::IllegalArgumentException.
 */
#include "external/proxy/scriptfunction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using external::Variant;

TEST(ScriptArgument, AnswersTheArgumentItselfAtEachIndex) {
    const std::vector<Variant> arguments{Variant("first"), Variant(2), Variant(true)};
    // Addresses are compared, not values, so returning an equal copy would fail here.
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(&external::argument(arguments, i), &arguments[i]) << i;
    EXPECT_EQ(external::argument(arguments, 0).asText(), "first");
}

TEST(ScriptArgument, MissingArgumentIsNamedCountingFromOne) {
    struct Case {
        size_t present;
        size_t index;
        std::string message;
    };
    const Case cases[] = {
        {0, 0, "Missing argument 1"},
        {1, 1, "Missing argument 2"},
        {2, 5, "Missing argument 6"},
    };
    for (const auto& c : cases) {
        const std::vector<Variant> arguments(c.present, Variant("x"));
        try {
            external::argument(arguments, c.index);
            // Without this, a call that returned normally would pass unnoticed.
            ADD_FAILURE() << "no error for index " << c.index;
        } catch (const zu::IllegalArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
