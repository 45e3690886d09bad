/*
 * Turns a node tree into text by depth-first recursion, appending everything to one string.
 * Printing a document starts at its root's children; an element with children writes its start
 * tag, then the children in order, then its end tag. Text is filtered and possibly trimmed on the
 * way, while CDATA and comments keep their whitespace.
 */
#include "external/spacelessdocprinter.h"

#include <string_view>

namespace external {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Text chunks that span Windows lines lose the whitespace around them, as the indenting printer's line
// breaks would otherwise stay in the output.
std::string_view trimmedChunk(std::string_view chunk) {
    // A lone LF does not count: " a\nb " stays whole, while " a\r\nb " becomes "a\r\nb".
    if (chunk.find("\r\n") == std::string_view::npos) return chunk;
    std::size_t start = 0;
    while (start < chunk.size() && isBlank(chunk[start]))
        ++start;
    std::size_t end = chunk.size();
    // Stopping at start gives an empty view when the whole chunk is blank.
    while (end > start && isBlank(chunk[end - 1]))
        --end;
    return chunk.substr(start, end - start);
}

bool onlySpaceAndControls(std::string_view text) {
    // Without the cast, bytes from 0x80 up, such as those of UTF-8 letters, would be negative
    // where char is signed and pass as controls. Empty text also yields true.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

}  // namespace

std::string SpacelessDocPrinter::print(const xml::Document& document) const {
    std::string out;
    for (const xml::Node* child : document.root().children)
        print(*child, out);
    return out;
}

void SpacelessDocPrinter::print(const xml::Node& node, std::string& out) const {
    switch (node.type) {
        case xml::NodeType::Document:
            for (const xml::Node* child : node.children)
                print(*child, out);
            return;
        case xml::NodeType::Text:
            if (!onlySpaceAndControls(node.text)) out.append(trimmedChunk(node.text));
            return;
        case xml::NodeType::CData: out.append("<![CDATA[").append(node.text).append("]]>"); return;
        case xml::NodeType::Comment: out.append("<!--").append(node.text).append("-->"); return;
        case xml::NodeType::ProcessingInstruction:
            out.append("<?").append(node.name);
            if (!node.text.empty()) out.append(" ").append(trimmedChunk(node.text));
            out.append("?>");
            return;
        case xml::NodeType::Element: break;
    }
    out.push_back('<');
    out.append(node.name);
    for (const auto& [name, value] : node.attributes) {
        out.push_back(' ');
        out.append(name).append("=\"").append(value).push_back('"');
    }
    // Tests the stored children, not what they print: an element holding only a blank text node
    // still gets separate start and end tags.
    if (node.children.empty()) {
        out.append("/>");
        return;
    }
    out.push_back('>');
    for (const xml::Node* child : node.children)
        print(*child, out);
    out.append("</").append(node.name).push_back('>');
}

}  // namespace external
