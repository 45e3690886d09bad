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

// Attributes must be separated by white space; each accepted tag keeps every attribute in order.
TEST(XmlDocument, AttributesNeedABlankBetweenThem) {
    struct Case {
        const char* text;
        const char* error;  // "" when the document is well formed
        std::size_t attributes;
    };
    for (const Case& c : {Case{R"(<a x="1"y="2"/>)", "Malformed tag at offset 8", 0},
                          Case{R"(<a x='1'y='2'></a>)", "Malformed tag at offset 8", 0},
                          Case{R"(<a x="1" y="2"z="3"/>)", "Malformed tag at offset 14", 0},
                          Case{R"(<a x="1"/>)", "", 1}, Case{R"(<a x="1" y="2"/>)", "", 2},
                          Case{"<a x=\"1\"\ty='2'\r\nz=\"3\" ></a>", "", 3}, Case{R"(<a x = "1"  y="2"/>)", "", 2}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf(c.text), c.error);
        if (*c.error) continue;
        Document document;
        document.parse(c.text);
        const Node& element = *document.root().firstChild();
        ASSERT_EQ(element.attributes.size(), c.attributes);
        for (std::size_t i = 0; i < c.attributes; ++i)
            EXPECT_EQ(element.attributes[i].second, std::to_string(i + 1));
    }
}

// Every end tag takes a level off: a long run of siblings with content is read however long it is, and
// nesting after such a run is still held to the limit at the same depth.
TEST(XmlDocument, DepthIsCountedDownAsWellAsUp) {
    struct Case {
        std::size_t siblings;
        const char* sibling;
        std::size_t levelsAfter;  // the run's parent counts as one of them
        bool accepted;
    };
    for (const Case& c :
         {Case{kMaxDepth + 1, "<s>t</s>", 1, true}, Case{3 * kMaxDepth, "<s></s>", 1, true},
          Case{2 * kMaxDepth, "<s><t>u</t></s>", 1, true}, Case{kMaxDepth, "<s>t</s>", kMaxDepth, true},
          Case{kMaxDepth, "<s>t</s>", kMaxDepth + 1, false}, Case{kMaxDepth, "<s><t/></s>", kMaxDepth + 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.siblings << " x " << c.sibling << ", then " << c.levelsAfter);
        std::string text = "<r>";
        for (std::size_t i = 0; i < c.siblings; ++i)
            text += c.sibling;
        text += nested(c.levelsAfter - 1, false) + "</r>";
        const std::string error = errorOf(text);
        EXPECT_EQ(error.empty(), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_EQ(error.rfind("Elements nested too deeply at offset ", 0), 0u);
            continue;
        }
        Document document;
        document.parse(text);
        const Node& run = *document.root().firstChild();
        EXPECT_EQ(run.elements("s").size(), c.siblings);
        EXPECT_EQ(run.elements("e").size(), c.levelsAfter > 1 ? 1u : 0u);
    }
}

}  // namespace
