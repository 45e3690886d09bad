/*
 * Checks zu::fillPlaceholders and zu::placeholderText against {fmt} itself, so that the expected
 * results come from the library and not from a hand-kept list. reference() runs the same format
 * and arguments through fmt::vformat and turns its format_error into nullopt. One comparison of
 * optionals therefore covers both the filled text and the refusal of a format.
 */
#include "base/placeholders.h"

#include <gtest/gtest.h>

#include <fmt/args.h>
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What {fmt} makes of the format with these string arguments; nullopt when it refuses the format.
std::optional<std::string> reference(const std::string& format, const std::vector<std::string>& arguments) {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    // The order of pushing gives the position: the first argument is {0}, the twelfth {11}.
    for (const std::string& a : arguments)
        store.push_back(a);
    try {
        return fmt::vformat(format, store);
    } catch (const fmt::format_error&) {
        return std::nullopt;
    }
}

TEST(Placeholders, FillsAsFmtDoesOrRefusesAsFmtDoes) {
    // The third argument is itself "{}", which shows that inserted text is not read again as a
    // placeholder. Twelve entries make two-digit positions valid: "{10}{2}" gives "ten{}", while
    // "{12}" is one past the end.
    const std::vector<std::string> args = {"a", "bee", "{}", "", "4", "5", "6", "7", "8", "9", "ten", "eleven"};
    const char* formats[] = {
        "",
        "plain",
        "{}",
        "{} of {}",
        "{1}-{0}",
        "{0}{0}{1}",
        "{{}}",
        "{{{}}}",
        "a {{ b }} c",
        "{11}",
        "{10}{2}",
        "{12}",
        "{99999999999999999999}",
        "{",
        "}",
        "a}b",
        "a{b",
        "{0",
        "{ }",
        "{-1}",
        "{name}",
        "{_x}",
        "{0}{}",
        "{}{0}",
        "{}{}{}{}{}{}{}{}{}{}{}{}",
        "{}{}{}{}{}{}{}{}{}{}{}{}{}",
        "{01}",
        "{00}",
        "{0}{10}",
        "{:x}",
        "{0:}",
        "{:}",
        "{:}{:}",
        "{0:}{1:}",
        "{::}",
        "{0::}",
        "x{}}",
        "{{}",
        "}}{{",
        "{}}",
        "{{{",
        "Exception caught: bad {path}",
        "broken {0",
        "{ 0}",
        "{0 }",
        "{\xC3\xA9}",
    };
    for (const char* format : formats)
        EXPECT_EQ(zu::fillPlaceholders(format, args), reference(format, args)) << format;
}

TEST(Placeholders, FillsWithoutArguments) {
    // Escaped braces are still halved when there is nothing to fill in.
    EXPECT_EQ(zu::fillPlaceholders("a {{b}}", {}), std::optional<std::string>("a {b}"));
    EXPECT_EQ(zu::fillPlaceholders("{}", {}), std::nullopt);
}

TEST(Placeholders, ArgumentTextsAreFmtsDefaultTexts) {
    EXPECT_EQ(zu::placeholderText(true), fmt::format("{}", true));
    EXPECT_EQ(zu::placeholderText(false), fmt::format("{}", false));
    EXPECT_EQ(zu::placeholderText('x'), fmt::format("{}", 'x'));
    EXPECT_EQ(zu::placeholderText(-42L), fmt::format("{}", -42L));
    // The largest 64-bit unsigned value would turn into -1 if it passed through a signed type.
    EXPECT_EQ(zu::placeholderText(18446744073709551615ULL), fmt::format("{}", 18446744073709551615ULL));
    // An unsigned char is written as the number 200, whereas the plain char above is written as a
    // character.
    EXPECT_EQ(zu::placeholderText(static_cast<unsigned char>(200)), fmt::format("{}", static_cast<unsigned char>(200)));
    EXPECT_EQ(zu::placeholderText(static_cast<short>(-7)), fmt::format("{}", static_cast<short>(-7)));
    EXPECT_EQ(zu::placeholderText("text"), fmt::format("{}", "text"));
    EXPECT_EQ(zu::placeholderText(std::string("s")), fmt::format("{}", std::string("s")));
}

}  // namespace
