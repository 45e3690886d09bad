#include "external/xmldocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using external::xml::Document;
using external::xml::kMaxDepth;
using external::xml::Node;
using external::xml::XmlException;

// `levels` elements each inside the one before; the innermost is written as an empty element tag when
// `emptyInnermost`, so both ways of opening the deepest element are held to the limit.
std::string nested(std::size_t levels, bool emptyInnermost) {
    std::string text;
    std::size_t open = emptyInnermost ? levels - 1 : levels;
    for (std::size_t i = 0; i < open; ++i)
        text += "<e>";
    if (emptyInnermost) text += "<last/>";
    for (std::size_t i = 0; i < open; ++i)
        text += "</e>";
    return text;
}

std::size_t depthOf(const Node& root) {
    std::size_t depth = 0;
    for (const Node* node = root.firstChild(); node; node = node->firstChild())
        ++depth;
    return depth;
}

std::string errorOf(const std::string& text) {
    try {
        Document document;
        document.parse(text);
    } catch (const XmlException& e) {
        return e.what();
    }
    return "";
}

TEST(XmlDocument, NestingExactlyAtTheDepthLimitIsRead) {
    ASSERT_EQ(kMaxDepth, 256u);
    for (bool emptyInnermost : {false, true}) {
        SCOPED_TRACE(emptyInnermost);
        Document document;
        document.parse(nested(kMaxDepth, emptyInnermost));
        EXPECT_EQ(depthOf(document.root()), kMaxDepth);
    }
}

TEST(XmlDocument, NestingOneLevelPastTheDepthLimitIsRefused) {
    for (bool emptyInnermost : {false, true}) {
        SCOPED_TRACE(emptyInnermost);
        EXPECT_EQ(errorOf(nested(kMaxDepth + 1, emptyInnermost)).rfind("Elements nested too deeply at offset ", 0), 0u);
    }
    // Depth is what counts, not the number of elements: siblings at the limit are fine.
    std::string wide = nested(kMaxDepth - 1, false);
    wide.insert((kMaxDepth - 1) * 3, "<a/><b/><c></c>");
    EXPECT_EQ(errorOf(wide), "");
}

TEST(XmlDocument, MalformedAttributesAreRefusedWithWhereTheyFailed) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{R"(<a id="x<y"/>)", "'<' in attribute value at offset 7"},
                          Case{"<a id='<'/>", "'<' in attribute value at offset 7"},
                          Case{"<a id=x/>", "Attribute value not quoted at offset 6"},
                          Case{R"(<a id="x)", "Unexpected EOF at offset 8"}}) {
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
    }
    EXPECT_EQ(errorOf(R"(<a id="x&gt;y" b='"'/>)"), "");
}

}  // namespace
