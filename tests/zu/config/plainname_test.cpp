/*
 * Checks which names count as a single plain folder name: path separators, colons, control
 * characters, the empty name and the two dot names are refused. One table drives both isPlainName,
 * which answers, and requirePlainName, which raises, so the two have to agree.
 */
#include "zu/config/plainname.h"

#include <gtest/gtest.h>

#include <string>

#include "base/exception.h"

namespace {

using zu::config::isPlainName;
using zu::config::requirePlainName;

TEST(PlainName, OnlyNamesThatStayOneFolderDeepPass) {
    using namespace std::string_literals;
    // Only "." and ".." themselves are refused for their dots; "..." and "a..b" pass. The s suffix
    // on "view\0er" keeps the part after the null character; without it the string would be the
    // acceptable name "view".
    const std::pair<std::string, bool> cases[] = {
        {"viewer", true},     {"Viewer 2.0", true},   {"tool-bar_v1.2", true},  {"...", true},
        {".hidden", true},    {"a..b", true},         {"Ünïcode", true},        {"", false},
        {".", false},         {"..", false},          {"../outside", false},    {"..\\..\\outside", false},
        {"a/b", false},       {"a\\b", false},        {"/viewer", false},       {"viewer\\", false},
        {"C:", false},        {"C:viewer", false},    {"viewer:stream", false}, {"\\\\server\\share", false},
        {"view\0er"s, false}, {"line\nbreak", false}, {"tab\there", false},
    };
    for (const auto& [name, plain] : cases) {
        EXPECT_EQ(isPlainName(name), plain) << name;
        if (plain) {
            EXPECT_NO_THROW(requirePlainName(name)) << name;
        } else {
            EXPECT_THROW(requirePlainName(name), zu::IllegalArgumentException) << name;
        }
    }
}

TEST(PlainName, TheRefusalNamesTheNameWithControlCharactersMasked) {
    using namespace std::string_literals;
    try {
        requirePlainName("..\\x\0y\n"s);
        FAIL() << "no error";
    } catch (const zu::IllegalArgumentException& e) {
        // The null character and the line feed each become one question mark. An unmasked null
        // would cut what() short after "x".
        EXPECT_EQ(std::string(e.what()), "Not a plain name: ..\\x?y?");
    }
}

}  // namespace
